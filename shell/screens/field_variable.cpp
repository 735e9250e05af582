// The variable tag of input fields.
#include "shell/screens/field_variable.h"

#include <QVariant>
#include <QWidget>

namespace orv::shell {

void setFieldVariable(QWidget* field, const QString& variable)
{
  // The tag is stored trimmed and in upper case, so " mcodigo " reads back as MCODIGO.
  field->setProperty(kFieldVariableProperty, variable.trimmed().toUpper());
}

QString fieldVariable(const QWidget* field)
{
  // Only the widget and its direct parent are checked. If both tags are empty, the result is an
  // empty string.
  for (int depth = 0; field && depth < 2; ++depth, field = field->parentWidget()) {
    const QString v = field->property(kFieldVariableProperty).toString();
    if (!v.isEmpty())
      return v;
  }
  return {};
}

}  // namespace orv::shell
