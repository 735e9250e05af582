// The message bar with its terminal, keyboard and date items.
#include "shell/screens/message_bar.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "shell/screens/keyboard_state.h"
#include "shell/screens/panel_icons.h"

namespace orv::shell {
namespace {

// Builds a sunken, framed label with centred text for the right-hand side of the bar.
QLabel* item(QWidget* parent, int minWidth)
{
  auto* l = new QLabel(parent);
  l->setFrameShape(QFrame::StyledPanel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumWidth(minWidth);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// The enabled state records whether a light is on, and keyboardText reads it back. The style only
// changes how it looks.
void light(QLabel* l, bool on)
{
  l->setEnabled(on);
  l->setStyleSheet(on ? QStringLiteral("font-weight: bold;") : QStringLiteral("color: #9a9a9a;"));
}

}  // namespace

MessageBar::MessageBar(QWidget* parent) : QStatusBar(parent), keyboard_(new KeyboardState(this))
{
  setFixedHeight(26);
  setSizeGripEnabled(false);
  // Holds the small picture and the terminal name together as one permanent item.
  auto* term = new QWidget(this);
  auto* termLayout = new QHBoxLayout(term);
  termLayout->setContentsMargins(0, 0, 0, 0);
  termLayout->setSpacing(3);
  auto* pic = new QLabel(term);
  pic->setPixmap(drawShellPicture(ShellPicture::Emblem, 16, devicePixelRatioF()));
  terminal_ = item(term, 0);
  terminal_->setFixedWidth(105);
  termLayout->addWidget(pic);
  termLayout->addWidget(terminal_);
  caps_ = item(this, 40);
  caps_->setText(QStringLiteral("Caps"));
  num_ = item(this, 40);
  num_->setText(QStringLiteral("Num"));
  ins_ = item(this, 40);
  ins_->setText(QStringLiteral("Ins"));
  date_ = item(this, 84);
  addPermanentWidget(term);
  addPermanentWidget(caps_);
  addPermanentWidget(num_);
  addPermanentWidget(ins_);
  addPermanentWidget(date_);
  // Re-reads every 500 ms, so changes to the lights made outside this program's key events, and
  // the date changing at midnight, still show up.
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &MessageBar::refresh);
  connect(keyboard_, &KeyboardState::changed, this, &MessageBar::refresh);
  timer_->start();
  refresh();
}

MessageBar::~MessageBar() = default;

void MessageBar::setTerminalName(const QString& userbar)
{
  // Only the first 12 characters show; a 15-character name loses its last three.
  terminal_->setText(userbar.left(12));
}

QString MessageBar::terminalText() const
{
  return terminal_->text();
}

QString MessageBar::dateText() const
{
  return date_->text();
}

// Joins the names of the lit items, for example "Caps Ins" when Caps Lock is on and insert mode is
// active.
QString MessageBar::keyboardText() const
{
  QStringList on;
  for (QLabel* l : {caps_, num_, ins_})
    if (l->isEnabled())
      on << l->text();
  return on.join(QLatin1Char(' '));
}

void MessageBar::refresh()
{
  light(caps_, keyboard_->capsLock());
  light(num_, keyboard_->numLock());
  light(ins_, keyboard_->insertMode());
  // The date is shown as day-month-year with dashes.
  date_->setText(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
}

}  // namespace orv::shell
