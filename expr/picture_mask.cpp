// Input masks from pictures: what each position of an entry field accepts,
// and reading the typed text back into a value.
#include "expr/picture.h"
#include "expr/utf8.h"

namespace orv::expr {

namespace {

std::u32string defaultTemplate(Type type, int width, int decimals) {
  switch (type) {
    case Type::Numeric: {
      if (width <= 0) width = 10 + (decimals > 0 ? decimals + 1 : 0);
      int intDigits = width - (decimals > 0 ? decimals + 1 : 0);
      std::u32string t(static_cast<std::size_t>(intDigits > 0 ? intDigits : 1), U'9');
      if (decimals > 0) t += U'.' + std::u32string(static_cast<std::size_t>(decimals), U'9');
      return t;
    }
    case Type::Date: return U"99-99-9999";
    case Type::Logical: return U"L";
    default: return std::u32string(static_cast<std::size_t>(width > 0 ? width : 0), U'X');
  }
}

MaskPosition textPosition(char32_t t, const Picture& p) {
  MaskPosition m;
  m.upper = p.upper;
  switch (t) {
    case '9': m.slot = Slot::Digit; break;
    case '#': m.slot = Slot::Digit; m.signAllowed = true; break;
    case 'A': case 'a': m.slot = Slot::Letter; break;
    case 'N': case 'n': m.slot = Slot::AlphaNum; break;
    case 'X': case 'x': m.slot = Slot::Any; break;
    case 'L': case 'l': m.slot = Slot::Logical; m.upper = true; break;
    case 'Y': case 'y': m.slot = Slot::YesNo; m.upper = true; break;
    case '!': m.slot = Slot::Any; m.upper = true; break;
    default: m.slot = Slot::Literal; m.literal = t; return m;
  }
  if (p.alnumOnly && m.slot == Slot::Any) m.slot = Slot::AlphaNum;
  return m;
}

MaskPosition numberPosition(char32_t t) {
  MaskPosition m;
  if (t == '9' || t == '#' || t == '*' || t == '$') {
    m.slot = Slot::Digit;
    m.signAllowed = true;
  } else {
    m.slot = Slot::Literal;
    m.literal = t;
  }
  return m;
}

bool yesLetter(char32_t c) { return c == 'T' || c == 'Y' || c == 'S'; }
bool noLetter(char32_t c) { return c == 'F' || c == 'N'; }

std::optional<Value> parseNumber(const InputMask& mask, std::string_view text) {
  std::string clean;
  char point = mask.european ? ',' : '.';
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
      clean += c;
    } else if (c == point) {
      clean += '.';
    }
  }
  if (clean.empty() || clean == "-" || clean == "+") return Value(Number().withScale(mask.decimals));
  if (clean.find_last_of("+-") != std::string::npos && clean.find_last_of("+-") != 0) return std::nullopt;
  auto n = Number::parse(clean);
  if (!n) return std::nullopt;
  return Value(n->withScale(mask.decimals));
}

}  // namespace

bool InputMask::accepts(std::size_t pos, char32_t c) const {
  if (pos >= positions.size()) return false;
  const MaskPosition& m = positions[pos];
  char32_t u = utf8::upper(c);
  switch (m.slot) {
    case Slot::Digit:
      return utf8::isDigit(c) || (m.signAllowed && (c == '-' || c == '+' || c == ' '));
    case Slot::Letter: return utf8::isAlpha(c);
    case Slot::AlphaNum: return utf8::isAlpha(c) || utf8::isDigit(c);
    case Slot::Any: return c >= 0x20;
    case Slot::Logical: return yesLetter(u) || noLetter(u);
    case Slot::YesNo: return u == 'Y' || u == 'N' || u == 'S';
    case Slot::Literal: return c == m.literal;
  }
  return false;
}

char32_t InputMask::normalize(std::size_t pos, char32_t c) const {
  bool up = upper || (pos < positions.size() && positions[pos].upper);
  return up ? utf8::upper(c) : c;
}

InputMask describeMask(std::string_view picture, Type type, int width, int decimals) {
  Picture p = Picture::parse(picture);
  InputMask m;
  m.clearOnFirstKey = p.clearOnFirstKey;
  m.upper = p.upper;
  m.insertLiterals = p.insertLiterals;
  m.european = p.european;
  m.scrollWidth = p.scrollWidth;
  m.numeric = type == Type::Numeric;
  m.date = type == Type::Date;
  std::u32string t = p.tmpl.empty() ? defaultTemplate(type, width, decimals) : p.tmpl;
  bool pointSeen = false;
  for (char32_t c : t) {
    if (m.numeric) {
      MaskPosition pos = numberPosition(c);
      if (pos.slot == Slot::Digit) ++(pointSeen ? m.decimals : m.integerDigits);
      if (c == '.') pointSeen = true;
      m.positions.push_back(pos);
    } else {
      m.positions.push_back(textPosition(c, p));
    }
  }
  return m;
}

std::optional<Value> parseInput(const InputMask& mask, std::string_view text, Type type) {
  switch (type) {
    case Type::Numeric: return parseNumber(mask, text);
    case Type::Date: {
      if (text.find_first_not_of(" -/.") == std::string_view::npos) return Value(Date());
      Date d = Date::ctod(text);
      if (d.isEmpty()) return std::nullopt;
      return Value(d);
    }
    case Type::Logical: {
      std::size_t i = 0;
      std::size_t b = text.find_first_not_of(' ');
      if (b == std::string_view::npos) return Value(false);
      i = b;
      char32_t c = utf8::upper(utf8::decode(text, i));
      if (yesLetter(c)) return Value(true);
      if (noLetter(c)) return Value(false);
      return std::nullopt;
    }
    default: break;
  }
  std::string out;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < text.size(); ++pos) {
    char32_t c = utf8::decode(text, i);
    bool literal = pos < mask.positions.size() && mask.positions[pos].slot == Slot::Literal;
    if (literal && mask.insertLiterals) continue;
    utf8::append(out, mask.normalize(pos, c));
  }
  return type == Type::Memo ? Value::memo(out) : Value(out);
}

}  // namespace orv::expr
