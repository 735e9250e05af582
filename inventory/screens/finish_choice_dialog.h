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

}  // namespace orv::inventory
