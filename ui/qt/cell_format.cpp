#include "ui/qt/cell_format.h"

#include "expr/picture.h"
#include "expr/runtime.h"
#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

namespace {

QString plainText(const expr::Value& v)
{
  switch (v.type()) {
    case expr::Type::Character:
    case expr::Type::Memo: return toQt(v.text());
    case expr::Type::Numeric: return toQt(v.number().toString());
    case expr::Type::Date: return toQt(v.date().dtoc());
    case expr::Type::Logical: return v.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    default: return {};
  }
}

}  // namespace

QString formatValue(const expr::Value& value, const QString& picture)
{
  if (picture.isEmpty() || value.isNil())
    return plainText(value);
  try {
    return toQt(expr::transform(value, fromQt(picture)));
  } catch (const expr::Error&) {
    return plainText(value);
  }
}

}  // namespace orv::ui::qt
