// Keyboard lights and the insert mode.
#include "shell/screens/keyboard_state.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>

namespace orv::shell {
namespace {

// Lists the directories under /sys/class/leds whose names end in "::" plus the suffix, then reads
// each one's brightness file. It returns true as soon as any of them reads above zero, so one
// keyboard with the light on is enough. A missing directory or unreadable files give false.
bool ledOn(const QString& suffix)
{
  QDir leds(QStringLiteral("/sys/class/leds"));
  const QStringList names = leds.entryList({QStringLiteral("*::") + suffix}, QDir::Dirs | QDir::System);
  for (const QString& name : names) {
    QFile f(leds.filePath(name + QStringLiteral("/brightness")));
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0)
      return true;
  }
  return false;
}

}  // namespace

KeyboardState::KeyboardState(QObject* parent) : QObject(parent) {}

bool KeyboardState::capsLock() const
{
  return ledOn(QStringLiteral("capslock"));
}

bool KeyboardState::numLock() const
{
  return ledOn(QStringLiteral("numlock"));
}

// Always returns false, so every key still reaches its target. Insert flips the mode only when the
// key is not auto-repeated, the target is a widget and the press is not a repeat. Caps Lock and
// Num Lock only signal a change; the lights themselves are read later.
bool KeyboardState::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A key travels from the focused widget up to its parents: count it once.
    const bool again = key->timestamp() == lastStamp_ && key->timestamp() != 0;
    // Updated on every key press. A timestamp of zero is never taken as a repeat.
    lastStamp_ = key->timestamp();
    if (key->key() == Qt::Key_Insert && !key->isAutoRepeat() && watched->isWidgetType() && !again) {
      insert_ = !insert_;
      emit changed();
    } else if (key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock) {
      emit changed();
    }
  }
  return false;
}

}  // namespace orv::shell
