// Program-wide keys.
#include "shell/screens/global_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "datastore/logic/session.h"
#include "shell/screens/calculator.h"

namespace orv::shell {

GlobalKeys::GlobalKeys(datastore::Session& s, QObject* parent) : QObject(parent), s_(s) {}

void GlobalKeys::install()
{
  // As an application-wide filter, eventFilter sees every event of every object before that object
  // receives it.
  qApp->installEventFilter(this);
}

bool GlobalKeys::eventFilter(QObject* watched, QEvent* event)
{
  // busy_ blocks re-entry. Keys pressed inside a dialog opened by one of these keys pass straight
  // through to that dialog.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || busy_)
    return false;
  // A key is delivered to the focused widget first (or the active window).
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  // The application filter can see the same key again as it propagates to parent widgets. Acting
  // only on the first target handles it once.
  if (watched != static_cast<QObject*>(target))
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad modifier is masked out so that a key with only that flag still counts as
  // unmodified.
  const auto mods = key->modifiers() & ~Qt::KeypadModifier;
  busy_ = true;
  bool handled = true;
  try {
    if (key->key() == Qt::Key_F2 && mods == Qt::NoModifier)
      calculator();
    else if (key->key() == Qt::Key_F3 && mods == Qt::NoModifier)
      calendar();
    else if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier)
      memoryReport();
    else if (key->key() == Qt::Key_F12 && mods == Qt::ControlModifier)
      cashDrawer();
    else
      handled = false;
  } catch (const std::exception& e) {
    // An exception thrown by a called function is shown as a message. The key still counts as
    // handled.
    s_.ui.message(e.what(), "Error.....", ui::Icon::Stop);
  }
  busy_ = false;
  return handled;
}

void GlobalKeys::calculator()
{
  openCalculator(QApplication::activeWindow());
}

void GlobalKeys::calendar()
{
  // Without MICALENDAR registered, F3 does nothing. Otherwise its return value replaces DFECHA.
  if (!s_.rt.functions().contains("MICALENDAR"))
    return;
  s_.rt.vars().set("DFECHA", s_.rt.call("MICALENDAR", {}));
}

void GlobalKeys::memoryReport()
{
  if (s_.rt.functions().contains("CHECKMIMEMORIA"))
    s_.rt.call("CHECKMIMEMORIA", {});
}

void GlobalKeys::cashDrawer()
{
  if (s_.rt.functions().contains("ABRECAJA"))
    s_.rt.call("ABRECAJA", {});
}

}  // namespace orv::shell
