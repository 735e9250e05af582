#include "ui/qt/picture_mask.h"

#include <algorithm>

#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString defaultNumberMask(int width, int decimals)
{
  if (width <= 0)
    width = decimals > 0 ? 13 + decimals : 12;
  if (decimals > 0 && width > decimals + 1)
    return QString(width - decimals - 1, QLatin1Char('9')) + QLatin1Char('.') +
           QString(decimals, QLatin1Char('9'));
  return QString(width, QLatin1Char('9'));
}

}  // namespace

PictureMask::PictureMask(const QString& picture, FieldKind kind, int width, int decimals)
    : kind_(kind), width_(width)
{
  QString templ = picture;
  if (picture.startsWith(QLatin1Char('@'))) {
    const int space = picture.indexOf(QLatin1Char(' '));
    functions_ = (space < 0 ? picture.mid(1) : picture.mid(1, space - 1)).toUpper();
    templ = space < 0 ? QString() : picture.mid(space + 1);
  }
  if (templ.isEmpty()) {
    switch (kind) {
      case FieldKind::Text:
        templ = QString(std::max(1, width), QLatin1Char(hasFunction('!') ? '!' : 'X'));
        break;
      case FieldKind::Number: templ = defaultNumberMask(width, decimals); break;
      case FieldKind::Date: templ = QStringLiteral("99-99-9999"); break;
    }
  }
  mask_ = templ;
  if (kind == FieldKind::Number)
    point_ = static_cast<int>(mask_.indexOf(QLatin1Char('.')));
}

bool PictureMask::isSymbol(QChar c) const
{
  switch (kind_) {
    case FieldKind::Text: return QStringLiteral("ANX9#!LY").contains(c);
    case FieldKind::Number: return QStringLiteral("9#$*").contains(c);
    case FieldKind::Date: return c == QLatin1Char('9') || c == QLatin1Char('#');
  }
  return false;
}

bool PictureMask::isEditable(int pos) const
{
  return pos >= 0 && pos < length() && isSymbol(mask_.at(pos));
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

int PictureMask::decimals() const
{
  if (point_ < 0)
    return 0;
  int n = 0;
  for (int p = point_ + 1; p < length(); ++p)
    if (isEditable(p)) ++n;
  return n;
}

QChar PictureMask::accept(int pos, QChar c) const
{
  if (!isEditable(pos) || !c.isPrint())
    return {};
  const QChar up = c.toUpper();
  QChar out;
  switch (mask_.at(pos).unicode()) {
    case '9':
    case '$':
    case '*': out = isAsciiDigit(c) ? c : QChar(); break;
    case '#':
      out = isAsciiDigit(c) || c == QLatin1Char(' ') || c == QLatin1Char('+') || c == QLatin1Char('-') ? c : QChar();
      break;
    case 'A': out = c.isLetter() ? c : QChar(); break;
    case 'N': out = c.isLetterOrNumber() ? c : QChar(); break;
    case 'X': out = c; break;
    case '!': out = up; break;
    case 'L': out = QStringLiteral("TFYN").contains(up) ? up : QChar(); break;
    case 'Y': out = QStringLiteral("YN").contains(up) ? up : QChar(); break;
    default: break;
  }
  if (!out.isNull() && kind_ == FieldKind::Text && hasFunction('!'))
    out = out.toUpper();
  return out;
}

QString PictureMask::blank() const
{
  QString b = mask_;
  for (int p = 0; p < length(); ++p) {
    if (isEditable(p))
      b[p] = QLatin1Char(' ');
    else if (kind_ == FieldKind::Number && mask_.at(p) == QLatin1Char(','))
      b[p] = QLatin1Char(' ');
  }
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
  QString b = mask_;
  const bool packed = hasFunction('R');
  int k = 0;
  for (int p = 0; p < length(); ++p) {
    if (!isEditable(p))
      continue;
    const int from = packed ? k++ : p;
    QChar c = from < text.size() ? text.at(from) : QLatin1Char(' ');
    if (hasFunction('!') || mask_.at(p) == QLatin1Char('!'))
      c = c.toUpper();
    b[p] = c;
  }
  return b;
}

QString PictureMask::placeInteger(QString b, const QString& digits, bool negative) const
{
  const int end = point_ >= 0 ? point_ : length();
  int k = static_cast<int>(digits.size()) - 1;
  bool signPlaced = !negative;
  for (int p = end - 1; p >= 0; --p) {
    const QChar s = mask_.at(p);
    if (isEditable(p)) {
      if (k >= 0) {
        b[p] = digits.at(k--);
      } else if (!signPlaced) {
        b[p] = QLatin1Char('-');
        signPlaced = true;
      } else {
        b[p] = s == QLatin1Char('*') || s == QLatin1Char('$') ? s : QLatin1Char(' ');
      }
    } else if (s == QLatin1Char(',')) {
      if (k >= 0) {
        b[p] = QLatin1Char(',');
      } else if (!signPlaced) {
        b[p] = QLatin1Char('-');  // the sign may stand where a separator would
        signPlaced = true;
      } else {
        b[p] = QLatin1Char(' ');
      }
    }
  }
  if (k >= 0 || !signPlaced) {
    for (int p = 0; p < length(); ++p)
      if (isEditable(p) || mask_.at(p) == QLatin1Char(',')) b[p] = QLatin1Char('*');
  }
  return b;
}

QString PictureMask::renderNumber(const expr::Value& v) const
{
  const expr::Number n = v.isNumber() ? v.number() : expr::Number();
  if (hasFunction('Z') && n.isZero())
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
  QString text;
  if (hasFunction('R')) {
    for (int p = 0; p < length() && p < buffer.size(); ++p)
      if (isEditable(p)) text += buffer.at(p);
  } else {
    text = buffer;
  }
  if (text.size() < width_)
    text = text.leftJustified(width_, QLatin1Char(' '));
  return expr::Value(fromQt(text));
}

std::optional<expr::Value> PictureMask::parseNumber(const QString& buffer) const
{
  QString whole, frac;
  bool negative = false;
  for (int p = 0; p < length() && p < buffer.size(); ++p) {
    if (!isEditable(p))
      continue;
    const QChar c = buffer.at(p);
    if (c == QLatin1Char('-'))
      negative = true;
    else if (isAsciiDigit(c))
      (point_ >= 0 && p > point_ ? frac : whole) += c;
  }
  const int dec = decimals();
  QString text = whole.isEmpty() ? QStringLiteral("0") : whole;
  if (dec > 0)
    text += QLatin1Char('.') + frac.leftJustified(dec, QLatin1Char('0'));
  if (negative)
    text.prepend(QLatin1Char('-'));
  const std::optional<expr::Number> n = expr::Number::parse(fromQt(text));
  if (!n)
    return std::nullopt;
  return expr::Value(n->withScale(dec));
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
  const expr::Date d = expr::Date::ctod(fromQt(text));
  if (d.isEmpty())
    return std::nullopt;
  return expr::Value(d);
}

QString PictureMask::tidyNumber(const QString& buffer) const
{
  QString b = buffer;
  const int end = point_ >= 0 ? point_ : length();
  for (int p = 0; p < end; ++p) {
    if (mask_.at(p) != QLatin1Char(','))
      continue;
    bool left = false, right = false;
    for (int q = 0; q < p; ++q)
      left = left || (isEditable(q) && isAsciiDigit(b.at(q)));
    for (int q = p + 1; q < end; ++q)
      right = right || (isEditable(q) && isAsciiDigit(b.at(q)));
    b[p] = left && right ? QLatin1Char(',') : QLatin1Char(' ');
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
