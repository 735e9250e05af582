// Text functions. They count characters, not bytes (texts are UTF-8), and
// CHR/ASC use Windows-1252 codes: CHR(241) is "ñ".
#include <algorithm>

#include "expr/args.h"
#include "expr/error.h"
#include "expr/number_text.h"
#include "expr/stdlib.h"
#include "expr/utf8.h"

namespace orv::expr {

namespace {

using Fn = Value (*)(Runtime&, std::vector<Value>&);

std::size_t count(std::int64_t n) { return n <= 0 ? 0 : static_cast<std::size_t>(n); }

std::string repeated(std::string_view unit, std::size_t times) {
  checkTextSize(unit.size() * times);
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t k = 0; k < times; ++k) out += unit;
  return out;
}

// The text of a PADx argument: numbers and dates are converted as shown.
std::string padSource(Args& a) {
  Value& v = a.at(0);
  if (v.isText()) return v.text();
  if (v.isNumber()) {
    std::string s = strNumber(v.number());
    return s.substr(s.find_first_not_of(' '));
  }
  if (v.isDate()) return v.date().dtoc();
  a.wrongType(0, "carácter, numérico o fecha");
}

Value pad(Args& a, int where) {  // where: 0 right, 1 left, 2 both
  std::string s = padSource(a);
  std::size_t n = count(a.integer(1));
  std::string fill = a.has(2) ? std::string(utf8::sub(a.text(2), 0, 1)) : " ";
  if (fill.empty()) fill = " ";
  std::size_t len = utf8::length(s);
  if (len >= n) return Value(std::string(utf8::sub(s, 0, n)));
  std::size_t missing = n - len;
  std::size_t left = where == 0 ? 0 : (where == 1 ? missing : missing / 2);
  return Value(repeated(fill, left) + s + repeated(fill, missing - left));
}

Value fnUpper(Runtime&, std::vector<Value>& v) {
  Args a("UPPER", v);
  return Value(utf8::toUpper(a.text(0)));
}

Value fnLower(Runtime&, std::vector<Value>& v) {
  Args a("LOWER", v);
  return Value(utf8::toLower(a.text(0)));
}

std::string rtrim(const std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string ltrim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

Value fnTrim(Runtime&, std::vector<Value>& v) {
  Args a("TRIM", v);
  return Value(rtrim(a.text(0)));
}

Value fnRtrim(Runtime&, std::vector<Value>& v) {
  Args a("RTRIM", v);
  return Value(rtrim(a.text(0)));
}

Value fnLtrim(Runtime&, std::vector<Value>& v) {
  Args a("LTRIM", v);
  return Value(ltrim(a.text(0)));
}

Value fnAlltrim(Runtime&, std::vector<Value>& v) {
  Args a("ALLTRIM", v);
  return Value(ltrim(rtrim(a.text(0))));
}

// SUBSTR(text, start [, count]): a negative start counts from the end; 0 is 1.
Value fnSubstr(Runtime&, std::vector<Value>& v) {
  Args a("SUBSTR", v);
  const std::string& s = a.text(0);
  std::int64_t start = a.integer(1);
  std::int64_t len = static_cast<std::int64_t>(utf8::length(s));
  std::int64_t from = start > 0 ? start - 1 : (start < 0 ? std::max<std::int64_t>(len + start, 0) : 0);
  if (from >= len) return Value(std::string());
  std::size_t n = a.has(2) ? count(a.integer(2)) : static_cast<std::size_t>(len - from);
  return Value(std::string(utf8::sub(s, static_cast<std::size_t>(from), n)));
}

Value fnLeft(Runtime&, std::vector<Value>& v) {
  Args a("LEFT", v);
  return Value(std::string(utf8::sub(a.text(0), 0, count(a.integer(1)))));
}

Value fnRight(Runtime&, std::vector<Value>& v) {
  Args a("RIGHT", v);
  const std::string& s = a.text(0);
  std::size_t len = utf8::length(s), n = count(a.integer(1));
  return Value(std::string(utf8::sub(s, n >= len ? 0 : len - n, n)));
}

Value fnLen(Runtime&, std::vector<Value>& v) {
  Args a("LEN", v);
  Value& x = a.at(0);
  if (x.isText()) return Value(static_cast<std::int64_t>(utf8::length(x.text())));
  if (x.isArray()) return Value(static_cast<std::int64_t>(x.array()->size()));
  a.wrongType(0, "carácter o matriz");
}

// Character position (1-based) of the byte offset `b` of `s`.
std::int64_t charPosition(std::string_view s, std::size_t b) {
  return static_cast<std::int64_t>(utf8::length(s.substr(0, b))) + 1;
}

Value fnAt(Runtime&, std::vector<Value>& v) {
  Args a("AT", v);
  const std::string& sub = a.text(0);
  const std::string& s = a.text(1);
  if (sub.empty()) return Value(0);
  std::size_t b = s.find(sub);
  return Value(b == std::string::npos ? 0 : charPosition(s, b));
}

Value fnRat(Runtime&, std::vector<Value>& v) {
  Args a("RAT", v);
  const std::string& sub = a.text(0);
  const std::string& s = a.text(1);
  if (sub.empty()) return Value(0);
  std::size_t b = s.rfind(sub);
  return Value(b == std::string::npos ? 0 : charPosition(s, b));
}

// STRTRAN(text, search [, replace [, first [, count]]]): occurrences from the
// `first`-th on, at most `count` of them.
Value fnStrtran(Runtime&, std::vector<Value>& v) {
  Args a("STRTRAN", v);
  const std::string& s = a.text(0);
  const std::string& find = a.text(1);
  std::string repl = a.has(2) ? a.text(2) : std::string();
  std::int64_t first = a.integer(3, 1);
  std::int64_t limit = a.integer(4, -1);
  if (find.empty()) return Value(s);
  std::string out;
  std::size_t pos = 0;
  for (std::int64_t seen = 1, done = 0;; ++seen) {
    std::size_t hit = s.find(find, pos);
    if (hit == std::string::npos || (limit >= 0 && done >= limit)) break;
    out.append(s, pos, hit - pos);
    if (seen >= first) {
      out += repl;
      ++done;
    } else {
      out += find;
    }
    checkTextSize(out.size());
    pos = hit + find.size();
  }
  out.append(s, pos, std::string::npos);
  return Value(std::move(out));
}

// STUFF(text, start, delete, insert)
Value fnStuff(Runtime&, std::vector<Value>& v) {
  Args a("STUFF", v);
  const std::string& s = a.text(0);
  std::size_t len = utf8::length(s);
  std::int64_t start = a.integer(1);
  std::size_t from = start <= 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(start - 1), len);
  std::size_t del = count(a.integer(2));
  std::string ins = a.has(3) ? a.text(3) : std::string();
  std::size_t b = utf8::offset(s, from);
  std::size_t e = b + utf8::offset(std::string_view(s).substr(b), del);
  checkTextSize(s.size() + ins.size());
  return Value(s.substr(0, b) + ins + s.substr(e));
}

Value fnSpace(Runtime&, std::vector<Value>& v) {
  Args a("SPACE", v);
  std::size_t n = count(a.integer(0));
  checkTextSize(n);
  return Value(std::string(n, ' '));
}

Value fnReplicate(Runtime&, std::vector<Value>& v) {
  Args a("REPLICATE", v);
  return Value(repeated(a.text(0), count(a.integer(1))));
}

Value fnPadr(Runtime&, std::vector<Value>& v) {
  Args a("PADR", v);
  return pad(a, 0);
}

Value fnPadl(Runtime&, std::vector<Value>& v) {
  Args a("PADL", v);
  return pad(a, 1);
}

Value fnPadc(Runtime&, std::vector<Value>& v) {
  Args a("PADC", v);
  return pad(a, 2);
}

Value fnChr(Runtime&, std::vector<Value>& v) {
  Args a("CHR", v);
  std::int64_t n = ((a.integer(0) % 256) + 256) % 256;
  std::string out;
  utf8::append(out, utf8::fromCp1252(static_cast<unsigned char>(n)));
  return Value(std::move(out));
}

Value fnAsc(Runtime&, std::vector<Value>& v) {
  Args a("ASC", v);
  const std::string& s = a.text(0);
  if (s.empty()) return Value(0);
  std::size_t i = 0;
  char32_t cp = utf8::decode(s, i);
  int code = utf8::toCp1252(cp);
  if (cp == 0xFFFD && i == 1) code = static_cast<unsigned char>(s[0]);  // a stray byte
  return Value(code < 0 ? 63 : code);
}

// The first character of a text argument; nothing for other values.
std::optional<char32_t> firstChar(std::vector<Value>& v) {
  if (v.empty() || !v[0].isText() || v[0].text().empty()) return std::nullopt;
  std::size_t i = 0;
  return utf8::decode(v[0].text(), i);
}

Value fnIsdigit(Runtime&, std::vector<Value>& v) {
  auto c = firstChar(v);
  return Value(c && utf8::isDigit(*c));
}

Value fnIsalpha(Runtime&, std::vector<Value>& v) {
  auto c = firstChar(v);
  return Value(c && utf8::isAlpha(*c));
}

Value fnIsupper(Runtime&, std::vector<Value>& v) {
  auto c = firstChar(v);
  return Value(c && utf8::isAlpha(*c) && utf8::lower(*c) != *c);
}

Value fnIslower(Runtime&, std::vector<Value>& v) {
  auto c = firstChar(v);
  return Value(c && utf8::isAlpha(*c) && utf8::upper(*c) != *c);
}

}  // namespace

void registerTextFunctions(FunctionRegistry& r) {
  const std::pair<const char*, Fn> fns[] = {
      {"UPPER", fnUpper},     {"LOWER", fnLower},         {"TRIM", fnTrim},       {"RTRIM", fnRtrim},
      {"LTRIM", fnLtrim},     {"ALLTRIM", fnAlltrim},     {"SUBSTR", fnSubstr},   {"LEFT", fnLeft},
      {"RIGHT", fnRight},     {"LEN", fnLen},             {"AT", fnAt},           {"RAT", fnRat},
      {"STRTRAN", fnStrtran}, {"STUFF", fnStuff},         {"SPACE", fnSpace},     {"REPLICATE", fnReplicate},
      {"PADR", fnPadr},       {"PADL", fnPadl},           {"PADC", fnPadc},       {"CHR", fnChr},
      {"ASC", fnAsc},         {"ISDIGIT", fnIsdigit},     {"ISALPHA", fnIsalpha}, {"ISUPPER", fnIsupper},
      {"ISLOWER", fnIslower},
  };
  for (const auto& [name, fn] : fns) r.add(name, fn);
}

}  // namespace orv::expr
