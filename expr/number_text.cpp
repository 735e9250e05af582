// STR, STRZERO, VAL and plain display of values.
#include "expr/number_text.h"

#include "expr/eval.h"

namespace orv::expr {

// A length of 0 counts as not given. Without a length, the width is the integer part padded to at
// least 10, plus the point and decimals. Example: 3.5 at scale 1 → "3.5" in 12 characters. Text
// longer than the width becomes asterisks, and decimals are capped at 30 and the width at 255.
std::string strNumber(const Number& n, int len, int dec) {
  if (len == 0) len = -1;
  if (dec < 0) dec = len < 0 ? n.scale() : 0;
  if (dec > 30) dec = 30;
  std::string t = n.format(dec);
  if (len < 0) {
    std::size_t point = t.find('.');
    int intWidth = static_cast<int>(point == std::string::npos ? t.size() : point);
    len = (intWidth > 10 ? intWidth : 10) + (dec > 0 ? dec + 1 : 0);
  }
  if (len > 255) len = 255;
  if (static_cast<int>(t.size()) > len) return std::string(static_cast<std::size_t>(len), '*');
  return std::string(static_cast<std::size_t>(len) - t.size(), ' ') + t;
}

// Blanks and the minus sign become zeros, then the first character becomes '-': "    -5" →
// "-00005". Asterisk overflow text is returned unchanged.
std::string strZero(const Number& n, int len, int dec) {
  std::string s = strNumber(n, len, dec);
  if (s.find('*') != std::string::npos) return s;
  bool neg = false;
  for (char& c : s) {
    if (c == '-') {
      neg = true;
      c = '0';
    } else if (c == ' ') {
      c = '0';
    }
  }
  if (neg) s[0] = '-';
  return s;
}

// Takes the longest prefix made of a sign, digits and one point, so " 12.5abc" reads as 12.5. A
// blank text or a prefix with no digit gives a default-constructed Number.
Number valText(std::string_view s) {
  std::size_t i = s.find_first_not_of(" \t");
  if (i == std::string_view::npos) return Number();
  std::size_t start = i;
  if (s[i] == '-' || s[i] == '+') ++i;
  bool point = false, digits = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return Number();
  return Number::parse(s.substr(start, i - start)).value_or(Number());
}

std::string displayText(const Value& v) {
  switch (v.type()) {
    case Type::Character:
    case Type::Memo: return v.text();
    case Type::Numeric: return v.number().toString();
    case Type::Date: return v.date().dtoc();
    case Type::Logical: return v.logical() ? ".T." : ".F.";
    case Type::Nil: return "NIL";
    case Type::Array: return "{...}";
    case Type::Block: return v.block()->node->source;
  }
  return {};
}

}  // namespace orv::expr
