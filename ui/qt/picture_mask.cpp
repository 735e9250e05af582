#include "ui/qt/picture_mask.h"

#include <algorithm>

#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

expr::Type typeOf(FieldKind kind)
{
  switch (kind) {
    case FieldKind::Number: return expr::Type::Numeric;
    case FieldKind::Date: return expr::Type::Date;
    case FieldKind::Text: break;
  }
  return expr::Type::Character;
}

}  // namespace

PictureMask::PictureMask(const QString& picture, FieldKind kind, int width, int decimals)
    : kind_(kind), width_(width)
{
  const std::string text = fromQt(picture);
  const expr::Picture parsed = expr::Picture::parse(text);
  blankZero_ = parsed.blankZero;
  if (kind == FieldKind::Text && parsed.tmpl.empty())
    width = std::max(1, width);
  input_ = expr::describeMask(text, typeOf(kind), width, decimals);
  if (kind == FieldKind::Number) {
    for (int p = 0; p < length() && point_ < 0; ++p)
      if (literal(p) == pointChar()) point_ = p;
  }
}

QChar PictureMask::literal(int pos) const
{
  const expr::MaskPosition& m = input_.positions[static_cast<std::size_t>(pos)];
  return m.slot == expr::Slot::Literal ? QChar(static_cast<char16_t>(m.literal)) : QChar();
}

bool PictureMask::isSeparator(int pos) const
{
  return kind_ == FieldKind::Number && pos != point_ &&
         literal(pos) == QLatin1Char(input_.european ? '.' : ',');
}

bool PictureMask::isEditable(int pos) const
{
  return pos >= 0 && pos < length() &&
         input_.positions[static_cast<std::size_t>(pos)].slot != expr::Slot::Literal;
}

int PictureMask::firstEditable() const
{
  const int p = nextEditable(-1);
  return p < length() ? p : -1;
}

int PictureMask::nextEditable(int pos) const
{
  for (int p = pos + 1; p < length(); ++p)
    if (isEditable(p)) return p;
  return length();
}

int PictureMask::prevEditable(int pos) const
{
  for (int p = std::min(pos, length()) - 1; p >= 0; --p)
    if (isEditable(p)) return p;
  return -1;
}

bool PictureMask::isIntegerSlot(int pos) const
{
  return kind_ == FieldKind::Number && isEditable(pos) && (point_ < 0 || pos < point_);
}

QChar PictureMask::accept(int pos, QChar c) const
{
  if (!isEditable(pos) || !c.isPrint())
    return {};
  if (kind_ == FieldKind::Number)  // signs and the point are keys of their own
    return isAsciiDigit(c) ? c : QChar();
  const auto at = static_cast<std::size_t>(pos);
  if (!input_.accepts(at, c.unicode()))
    return {};
  return QChar(static_cast<char16_t>(input_.normalize(at, c.unicode())));
}

QString PictureMask::blank() const
{
  QString b(length(), QLatin1Char(' '));
  for (int p = 0; p < length(); ++p)
    if (!isEditable(p) && !isSeparator(p))
      b[p] = literal(p);
  return b;
}

QString PictureMask::render(const expr::Value& v) const
{
  switch (kind_) {
    case FieldKind::Text: return renderText(v.isText() ? toQt(v.text()) : QString());
    case FieldKind::Number: return renderNumber(v);
    case FieldKind::Date: return renderDate(v);
  }
  return {};
}

QString PictureMask::renderText(const QString& text) const
{
  QString b = blank();
  int k = 0;
  for (int p = 0; p < length(); ++p) {
    if (!isEditable(p))
      continue;
    const int from = input_.insertLiterals ? k++ : p;
    const QChar c = from < text.size() ? text.at(from) : QLatin1Char(' ');
    b[p] = QChar(static_cast<char16_t>(input_.normalize(static_cast<std::size_t>(p), c.unicode())));
  }
  return b;
}

QString PictureMask::placeInteger(QString b, const QString& digits, bool negative) const
{
  const int end = point_ >= 0 ? point_ : length();
  int k = static_cast<int>(digits.size()) - 1;
  bool signPlaced = !negative;
  for (int p = end - 1; p >= 0; --p) {
    const bool slot = isEditable(p);
    if (!slot && !isSeparator(p))
      continue;
    if (slot && k >= 0) {
      b[p] = digits.at(k--);
    } else if (!slot && k >= 0) {
      b[p] = literal(p);
    } else if (!signPlaced) {
      b[p] = QLatin1Char('-');  // the sign may stand where a separator would
      signPlaced = true;
    } else {
      b[p] = QLatin1Char(' ');
    }
  }
  if (k >= 0 || !signPlaced) {
    for (int p = 0; p < length(); ++p)
      if (isEditable(p) || isSeparator(p)) b[p] = QLatin1Char('*');
  }
  return b;
}

QString PictureMask::renderNumber(const expr::Value& v) const
{
  const expr::Number n = v.isNumber() ? v.number() : expr::Number();
  if (blankZero_ && n.isZero())
    return QString(length(), QLatin1Char(' '));
  QString s = toQt(n.format(decimals()));
  const bool negative = s.startsWith(QLatin1Char('-'));
  if (negative)
    s.remove(0, 1);
  const QString intDigits = s.section(QLatin1Char('.'), 0, 0);
  const QString frac = s.section(QLatin1Char('.'), 1, 1);
  QString b = blank();
  int k = 0;
  for (int p = point_ + 1; point_ >= 0 && p < length(); ++p)
    if (isEditable(p)) b[p] = k < frac.size() ? frac.at(k++) : QLatin1Char('0');
  return placeInteger(b, intDigits, negative && !n.isZero());
}

QString PictureMask::renderDate(const expr::Value& v) const
{
  const expr::Date d = v.isDate() ? v.date() : expr::Date();
  if (d.isEmpty())
    return blank();
  QString digits = toQt(d.dtoc()).remove(QLatin1Char('-'));  // ddmmyyyy
  int slotCount = 0;
  for (int p = 0; p < length(); ++p)
    if (isEditable(p)) ++slotCount;
  if (slotCount == 6)
    digits.remove(4, 2);  // ddmmyy
  QString b = blank();
  int k = 0;
  for (int p = 0; p < length(); ++p)
    if (isEditable(p)) b[p] = k < digits.size() ? digits.at(k++) : QLatin1Char(' ');
  return b;
}

std::optional<expr::Value> PictureMask::parse(const QString& buffer) const
{
  switch (kind_) {
    case FieldKind::Number: return parseNumber(buffer);
    case FieldKind::Date: return parseDate(buffer);
    case FieldKind::Text: break;
  }
  std::optional<expr::Value> v = expr::parseInput(input_, fromQt(buffer), expr::Type::Character);
  if (!v)
    return std::nullopt;
  QString text = toQt(v->text());
  if (text.size() < width_)
    text = text.leftJustified(width_, QLatin1Char(' '));
  return expr::Value(fromQt(text));
}

std::optional<expr::Value> PictureMask::parseNumber(const QString& buffer) const
{
  // Only what stands in the digit positions counts; a sign anywhere before
  // the digits makes the number negative.
  QString whole, frac;
  bool negative = false;
  for (int p = 0; p < length() && p < buffer.size(); ++p) {
    const QChar c = buffer.at(p);
    if (!isEditable(p))
      continue;
    if (c == QLatin1Char('-'))
      negative = true;
    else if (isAsciiDigit(c))
      (point_ >= 0 && p > point_ ? frac : whole) += c;
  }
  QString text = whole.isEmpty() ? QStringLiteral("0") : whole;
  if (!frac.isEmpty())
    text += pointChar() + frac;
  if (negative)
    text.prepend(QLatin1Char('-'));
  return expr::parseInput(input_, fromQt(text), expr::Type::Numeric);
}

std::optional<expr::Value> PictureMask::parseDate(const QString& buffer) const
{
  QString digits;
  int slotCount = 0, blanks = 0;
  for (int p = 0; p < length(); ++p) {
    if (!isEditable(p))
      continue;
    ++slotCount;
    const QChar c = p < buffer.size() ? buffer.at(p) : QLatin1Char(' ');
    if (isAsciiDigit(c))
      digits += c;
    else
      ++blanks;
  }
  if (blanks == slotCount)
    return expr::Value(expr::Date());
  if (blanks > 0 || (slotCount != 8 && slotCount != 6))
    return std::nullopt;
  const QString text = digits.mid(0, 2) + QLatin1Char('-') + digits.mid(2, 2) + QLatin1Char('-') + digits.mid(4);
  return expr::parseInput(input_, fromQt(text), expr::Type::Date);
}

QString PictureMask::tidyNumber(const QString& buffer) const
{
  QString b = buffer;
  const int end = point_ >= 0 ? point_ : length();
  for (int p = 0; p < end; ++p) {
    if (!isSeparator(p))
      continue;
    bool left = false, right = false;
    for (int q = 0; q < p; ++q)
      left = left || (isEditable(q) && isAsciiDigit(b.at(q)));
    for (int q = p + 1; q < end; ++q)
      right = right || (isEditable(q) && isAsciiDigit(b.at(q)));
    b[p] = left && right ? literal(p) : QLatin1Char(' ');
  }
  return b;
}

QString PictureMask::alignInteger(const QString& buffer) const
{
  QString digits;
  bool negative = false;
  QString b = buffer;
  const int end = point_ >= 0 ? point_ : length();
  for (int p = 0; p < end; ++p) {
    if (!isEditable(p))
      continue;
    if (isAsciiDigit(b.at(p)))
      digits += b.at(p);
    else if (b.at(p) == QLatin1Char('-'))
      negative = true;
    b[p] = QLatin1Char(' ');
  }
  return placeInteger(b, digits, negative);
}

}  // namespace orv::ui::qt
