// The finishing dialog of the purchase invoice (FINCOMPRA: "&Registrar",
// "R&etomar", "&Abandonar") and of the inventory documents (FINMOVINV,
// FINMOVIN4, FINMOVIN5: "&Registrar", "&Imprimir", "R&etomar",
// "&Abandonar"): the choices as radio buttons and "&OK". With no lines the
// first choice (post) is disabled and the focus goes to the screen's
// fallback choice; otherwise to the first. Escape leaves with no choice.
#pragma once

#include <QDialog>

#include <vector>

class QRadioButton;
class QPushButton;

namespace orv::inventory {

class FinishChoiceDialog final : public QDialog {
  Q_OBJECT

 public:
  FinishChoiceDialog(const QString& title, const std::vector<QString>& captions, bool hasLines, int fallback,
                     QWidget* parent = nullptr);

  // The index of the checked choice; -1 when none.
  int choice() const;
  QRadioButton* option(int i) const { return options_.at(static_cast<std::size_t>(i)); }
  QPushButton* okButton() const { return ok_; }

  // Shows the dialog; the choice, -1 when it was left with Escape.
  static int ask(const QString& title, const std::vector<QString>& captions, bool hasLines, int fallback,
                 QWidget* parent);

 private:
  std::vector<QRadioButton*> options_;
  QPushButton* ok_ = nullptr;
};

// The choices of a correction's finishing dialog, in its order.
enum class CorrectionChoice { None = -1, Register = 0, Resume = 1, Abandon = 2 };

// The finishing dialog of a posted invoice's correction under `title`:
// "&Registrar", "R&etomar", "&Abandonar"; with nothing to register the first
// is disabled and the focus is on "R&etomar". None when left with Escape.
CorrectionChoice askCorrectionChoice(const QString& title, bool canRegister, QWidget* parent);

}  // namespace orv::inventory
