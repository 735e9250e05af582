// The password dialog of the log-in (LGETPASSWORD): "Orvanex Desk - Ingreso
// de Usuario", the label "Password:", a masked input of 10 characters, the
// keys and the program's emblem, and the button "&Ingresar". Each press is
// one attempt; the first two failures say "Password incorrecto !" and clear
// the input, the third closes the dialog. The typed text is taken out of
// the input and wiped at each attempt.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv::ui {
class Ui;
}

namespace orv::shell {

class PasswordCheck;

class LoginDialog final : public QDialog {
  Q_OBJECT

 public:
  LoginDialog(PasswordCheck& check, ui::Ui& ui, QWidget* parent = nullptr);

  QLineEdit* input() const { return input_; }
  QPushButton* enterButton() const { return enter_; }
  bool accepted() const { return accepted_; }

  // Runs the dialog; true after an accepted attempt.
  static bool run(PasswordCheck& check, ui::Ui& ui, QWidget* parent = nullptr);

 private:
  void attempt();

  PasswordCheck& check_;
  ui::Ui& ui_;
  QLineEdit* input_ = nullptr;
  QPushButton* enter_ = nullptr;
  bool accepted_ = false;
};

}  // namespace orv::shell
