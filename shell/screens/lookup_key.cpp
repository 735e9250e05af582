// The application-wide F4 lookup.
#include "shell/screens/lookup_key.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "datastore/logic/session.h"
#include "shell/screens/field_variable.h"
#include "shell/screens/lookup_dialog.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {
namespace {

// Text values are returned as they are and numbers through their own toString. Any other kind
// gives an empty key.
std::string valueText(const expr::Value& v)
{
  if (v.isText())
    return v.text();
  if (v.isNumber())
    return v.number().toString();
  return {};
}

}  // namespace

LookupKey::LookupKey(datastore::Session& s, QObject* parent) : QObject(parent), s_(s) {}

void LookupKey::install()
{
  // A filter on the application sees each event before its target does.
  qApp->installEventFilter(this);
}

bool LookupKey::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only a plain F4 counts; the keypad flag is ignored, but any other modifier lets the key pass.
  if (key->key() != Qt::Key_F4 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  QWidget* focus = QApplication::focusWidget();
  // The application filter sees the press again for each parent the event travels up to. Acting
  // only on the focus widget makes one press open one picker.
  if (!focus || watched != focus)
    return false;
  return lookupField(focus);
}

bool LookupKey::lookupField(QWidget* field)
{
  const std::string variable = ui::qt::fromQt(fieldVariable(field));
  if (variable.empty() || lookupGroupOf(variable) == LookupGroup::None)
    return false;
  // While a picker is already open, a further F4 is swallowed instead of opening a second one.
  if (lookup_.running())
    return true;
  std::string key;
  if (auto* pic = qobject_cast<ui::qt::PictureLineEdit*>(field)) {
    // The field refused its typed value: the key is consumed and no picker opens.
    if (!pic->commit())
      return true;
    s_.rt.vars().set(variable, pic->value());
    key = valueText(pic->value());
  } else if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    key = ui::qt::fromQt(edit->text());
    s_.rt.vars().set(variable, expr::Value(key));
  }
  // Nothing was picked, so the field keeps what was typed.
  if (!runPicker(variable, key, field->window()))
    return true;
  const expr::Value* now = s_.rt.vars().find(variable);
  if (!now)
    return true;
  // Writes the variable's value after the picker back into the field, in the same way it was read.
  if (auto* pic = qobject_cast<ui::qt::PictureLineEdit*>(field))
    pic->setValue(*now);
  else if (auto* edit = qobject_cast<QLineEdit*>(field))
    edit->setText(ui::qt::toQt(valueText(*now)));
  return true;
}

bool LookupKey::lookupVariable(const std::string& variable, QWidget* parent)
{
  const expr::Value* v = s_.rt.vars().find(variable);
  return runPicker(variable, v ? valueText(*v) : std::string(), parent);
}

bool LookupKey::runPicker(const std::string& variable, const std::string& key, QWidget* parent)
{
  return lookup_.run(s_, variable, key, [parent](tables::WorkArea& area, LookupGroup group, const auto& columns) {
    return LookupDialog::run(area, group, columns, parent);
  });
}

}  // namespace orv::shell
