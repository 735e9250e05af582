// FINVENTA's dialog: how a sales invoice ends. Four choices and "&OK":
// "Registrar e &Imprimir", "&Registrar sin Imprimir", "R&etomar",
// "&Abandonar". With no lines and the annul mark off the first choice is
// disabled and the focus is on "R&etomar"; otherwise on the first. Escape
// leaves with no choice.
#pragma once

#include <QDialog>

#include <array>

class QRadioButton;
class QPushButton;

namespace orv::sales {

enum class FinishChoice { None, PostAndPrint, Post, Resume, Abandon };

class FinishDialog final : public QDialog {
  Q_OBJECT

 public:
  FinishDialog(bool canPrint, QWidget* parent = nullptr);

  FinishChoice choice() const;
  QRadioButton* option(FinishChoice c) const;
  QPushButton* okButton() const { return ok_; }

  // Shows the dialog; the choice, None when it was left with Escape.
  static FinishChoice ask(bool canPrint, QWidget* parent);

 private:
  std::array<QRadioButton*, 4> options_{};
  QPushButton* ok_ = nullptr;
};

}  // namespace orv::sales
