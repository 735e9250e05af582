// A four-operation calculator on exact decimals.
#include "shell/screens/calculator_dialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace orv::shell {

CalculatorDialog::CalculatorDialog(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Calculadora"));
  display_ = new QLineEdit(QStringLiteral("0"), this);
  display_->setReadOnly(true);
  display_->setAlignment(Qt::AlignRight);
  QFont f = display_->font();
  f.setPointSize(f.pointSize() + 6);
  display_->setFont(f);
  auto* grid = new QGridLayout(this);
  grid->addWidget(display_, 0, 0, 1, 4);
  // There are eighteen keys, four per row, placed at row 1 + i / 4 and column i % 4. For example,
  // "C" is i = 16 at row 5, column 0, and "<" is i = 17 at row 5, column 1.
  const char* keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ".", "=", "+", "C", "<"};
  int i = 0;
  for (const char* k : keys) {
    const QChar key = QLatin1Char(k[0]);
    auto* b = new QPushButton(key == QLatin1Char('<') ? QStringLiteral("←") : QString::fromLatin1(k), this);
    b->setAutoDefault(false);
    // The buttons take no focus, so keystrokes keep reaching the dialog's keyPressEvent.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
    grid->addWidget(b, 1 + i / 4, i % 4);
    ++i;
  }
  setFocusPolicy(Qt::StrongFocus);
}

QString CalculatorDialog::display() const
{
  return display_->text();
}

void CalculatorDialog::showText(const QString& text)
{
  display_->setText(text);
}

void CalculatorDialog::applyPending()
{
  // An empty entry counts as 0. Text that fails to parse falls back to a default-constructed
  // Number.
  auto value = expr::Number::parse(entry_.isEmpty() ? QStringLiteral("0").toStdString() : entry_.toStdString());
  const expr::Number x = value.value_or(expr::Number());
  // With no pending operator, the entry simply becomes the accumulator. Division by zero sets
  // error_ and leaves acc_ unchanged.
  if (pending_.isNull())
    acc_ = x;
  else if (pending_ == QLatin1Char('+'))
    acc_ = acc_ + x;
  else if (pending_ == QLatin1Char('-'))
    acc_ = acc_ - x;
  else if (pending_ == QLatin1Char('*'))
    acc_ = acc_ * x;
  else if (x.isZero())
    error_ = true;
  else
    acc_ = acc_ / x;
  entry_.clear();
}

void CalculatorDialog::press(QChar key)
{
  // Any key after an error first resets everything and is then handled as a fresh press. So typing
  // 5 while "Error" shows gives 5.
  if (key == QLatin1Char('C') || error_) {
    entry_.clear();
    acc_ = expr::Number();
    pending_ = QChar();
    error_ = false;
    showText(QStringLiteral("0"));
    if (key == QLatin1Char('C'))
      return;
  }
  if (key.isDigit() || key == QLatin1Char('.')) {
    if (key == QLatin1Char('.') && entry_.contains(QLatin1Char('.')))
      return;
    // Entries are capped at 18 characters. Further digits are dropped, but the display is still
    // refreshed.
    if (entry_.size() < 18)
      entry_ += key;
    showText(entry_);
  } else if (key == QLatin1Char('<')) {
    entry_.chop(1);
    showText(entry_.isEmpty() ? QStringLiteral("0") : entry_);
  } else if (QStringLiteral("+-*/=").contains(key)) {
    // Operators pressed in a row only replace the pending one. For 2 + * 3 =, the "*" finds entry_
    // empty and pending_ set, so it skips applyPending, and "=" then computes 2 * 3 = 6.
    if (!entry_.isEmpty() || pending_.isNull())
      applyPending();
    pending_ = key == QLatin1Char('=') ? QChar() : key;
    showText(error_ ? QStringLiteral("Error") : QString::fromStdString(acc_.toString()));
  }
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event)
{
  // Return, Enter, Backspace and Delete are matched by key code, and everything else by its text,
  // with a comma taken as the decimal point. Unmatched keys go to QDialog, so Escape keeps its
  // usual effect.
  const QString t = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    press(QLatin1Char('='));
  else if (event->key() == Qt::Key_Backspace)
    press(QLatin1Char('<'));
  else if (event->key() == Qt::Key_Delete)
    press(QLatin1Char('C'));
  else if (t.size() == 1 && (t[0].isDigit() || QStringLiteral(".+-*/=").contains(t[0])))
    press(t[0]);
  else if (t == QStringLiteral(","))
    press(QLatin1Char('.'));
  else
    QDialog::keyPressEvent(event);
}

}  // namespace orv::shell
