#include "ui/qt/cell_format.h"

#include "ui/qt/picture_mask.h"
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
  if (picture.isEmpty() || value.isNil() || value.isLogical() || value.type() == expr::Type::Memo)
    return plainText(value);
  if (value.isNumber())
    return PictureMask(picture, FieldKind::Number, 0, value.number().scale()).render(value);
  if (value.isDate())
    return PictureMask(picture, FieldKind::Date).render(value);
  if (value.isText())
    return PictureMask(picture, FieldKind::Text, static_cast<int>(toQt(value.text()).size())).render(value);
  return plainText(value);
}

}  // namespace orv::ui::qt
