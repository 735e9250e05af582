// The log-in dialog.
#include "shell/screens/login_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/logic/login.h"
#include "shell/logic/password_hash.h"
#include "shell/screens/panel_icons.h"
#include "ui/ui.h"

namespace orv::shell {
namespace {

// Draws the 48-pixel picture at the parent's device pixel ratio so it stays sharp on scaled
// screens. The parent owns the label.
QLabel* picture(ShellPicture p, QWidget* parent)
{
  auto* l = new QLabel(parent);
  l->setPixmap(drawShellPicture(p, 48, parent->devicePixelRatioF()));
  return l;
}

}  // namespace

LoginDialog::LoginDialog(PasswordCheck& check, ui::Ui& ui, QWidget* parent)
    : QDialog(parent), check_(check), ui_(ui)
{
  setWindowTitle(QStringLiteral("Orvanex Desk - Ingreso de Usuario"));
  setWindowIcon(shellIcon(ShellPicture::Keys));
  auto* label = new QLabel(QStringLiteral("Password:"), this);
  input_ = new QLineEdit(this);
  input_->setEchoMode(QLineEdit::Password);
  input_->setMaxLength(10);
  input_->setObjectName(QStringLiteral("password"));
  label->setBuddy(input_);
  enter_ = new QPushButton(QStringLiteral("&Ingresar"), this);
  enter_->setDefault(true);
  auto* grid = new QGridLayout(this);
  // Both pictures span two rows at the outer columns, so the label, the input and the button sit
  // between them.
  grid->addWidget(picture(ShellPicture::Keys, this), 0, 0, 2, 1);
  grid->addWidget(label, 0, 1);
  grid->addWidget(input_, 0, 2);
  grid->addWidget(picture(ShellPicture::Emblem, this), 0, 3, 2, 1);
  grid->addWidget(enter_, 1, 2, Qt::AlignRight);
  // The dialog takes the layout's size and cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  connect(enter_, &QPushButton::clicked, this, &LoginDialog::attempt);
}

// Copies the typed text, wipes the field, then leaves counting and judging the attempt to the
// PasswordCheck.
void LoginDialog::attempt()
{
  std::string typed = input_->text().toStdString();
  // Overwrite the field's own text before it is cleared (setText also
  // drops its undo history).
  input_->setText(QString(input_->text().size(), QLatin1Char(' ')));
  input_->clear();
  switch (check_.attempt(typed)) {
    case PasswordCheck::Outcome::Accepted:
      // Set before accept() so run() can tell a real acceptance from a dialog closed by Escape or
      // the window's close button, which leave this false.
      accepted_ = true;
      accept();
      return;
    case PasswordCheck::Outcome::TryAgain:
      ui_.message(kWrongPasswordText, kWrongPasswordTitle, ui::Icon::Stop);
      // Focus goes back to the now empty input so the next attempt can be typed at once.
      input_->setFocus();
      return;
    case PasswordCheck::Outcome::Failed:
      reject();
      return;
  }
}

// Modal run. The result comes from accepted_, not from exec(), so both a failed third attempt and
// a closed window give false.
bool LoginDialog::run(PasswordCheck& check, ui::Ui& ui, QWidget* parent)
{
  LoginDialog d(check, ui, parent);
  d.exec();
  return d.accepted();
}

}  // namespace orv::shell
