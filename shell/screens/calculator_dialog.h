// The program's calculator (F2, "&Calculadora"): the four operations on
// exact decimals, "C" to clear, "←" to erase a digit; keys typed on the
// keyboard work as the buttons.
#pragma once

#include <QDialog>

#include "expr/value.h"

class QLineEdit;

namespace orv::shell {

class CalculatorDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit CalculatorDialog(QWidget* parent = nullptr);

  QString display() const;
  // One key: a digit, ".", "+", "-", "*", "/", "=", "C" or "<".
  void press(QChar key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyPending();
  void showText(const QString& text);

  QLineEdit* display_ = nullptr;
  QString entry_;
  expr::Number acc_;
  QChar pending_;
  bool error_ = false;
};

}  // namespace orv::shell
