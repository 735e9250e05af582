// The two readings of a structure text through the expression language.
#include "datastore/logic/structure_text.h"

#include <cctype>

#include "datastore/logic/text_util.h"

namespace orv::datastore {

using tables::Result;
using tables::Status;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every structure error is Invalid and carries the same Spanish prefix.
Status malformed(const std::string& what) { return Status::invalid("estructura mal formada: " + what); }

// One evaluated descriptor {name, type, width, decimals} -> FieldDef.
Result<FieldDef> toDescriptor(const expr::Value& v, std::size_t number) {
  // Descriptors are numbered from 1 in messages.
  const std::string which = "descriptor " + std::to_string(number);
  if (!v.isArray() || v.array()->size() != 4) return malformed(which + " no tiene cuatro elementos");
  const expr::Array& a = *v.array();
  if (!a[0].isText() || trimBoth(a[0].text()).empty()) return malformed(which + ": nombre del campo");
  // After trimming, the type must be exactly one character. It is stored upper-cased.
  if (!a[1].isText() || trimBoth(a[1].text()).size() != 1) return malformed(which + ": tipo del campo");
  if (!a[2].isNumber() || !a[3].isNumber()) return malformed(which + ": ancho y decimales");
  FieldDef f;
  f.name = upperAscii(trimBoth(a[0].text()));
  f.type = upperAscii(trimBoth(a[1].text()))[0];
  expr::Number w = a[2].number(), d = a[3].number();
  // Width and decimals must be whole and not negative. Width may be at most 4000; decimals have no
  // upper bound here.
  if (!(w.trunc() == w) || !(d.trunc() == d) || w.sign() < 0 || d.sign() < 0 || w.toInt() > 4000)
    return malformed(which + ": ancho y decimales");
  f.width = static_cast<int>(w.toInt());
  f.decimals = static_cast<int>(d.toInt());
  return f;
}

Result<expr::Value> evaluateLiteral(expr::Runtime& rt, std::string_view text) {
  // The plain-literal check comes before evaluation, so only literals reach the evaluator.
  // Evaluator errors are caught and returned as Invalid, with the position counted within `text`.
  // For the by-descriptor reading, that position lies within the slice.
  if (!isPlainLiteral(text)) return malformed("no es una lista literal de descriptores");
  try {
    return rt.evaluate(text);
  } catch (const expr::Error& e) {
    return malformed(e.message() + " (posición " + std::to_string(e.position()) + ")");
  }
}

}  // namespace

// Outside quotes, only braces, commas, digits, '.', '-', '+' and blanks pass. Inside quotes, any
// character passes except a line break, and only the opening kind of quote closes. A letter
// outside quotes, as in a variable or function name, fails the check, and so does a quote left
// open.
bool isPlainLiteral(std::string_view text) {
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
      else if (c == '\n' || c == '\r') return false;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (!(c == '{' || c == '}' || c == ',' || c == '.' || c == '-' || c == '+' || isBlank(c) ||
               std::isdigit(static_cast<unsigned char>(c))))
      return false;
  }
  return quote == 0;
}

// "{}" gives an empty list. The first bad descriptor stops the reading with its number.
Result<std::vector<FieldDef>> readWholeStructureText(expr::Runtime& rt, std::string_view text) {
  auto v = evaluateLiteral(rt, text);
  if (!v) return v.status();
  if (!v->isArray()) return malformed("no es una lista");
  std::vector<FieldDef> out;
  for (const expr::Value& d : *v->array()) {
    auto f = toDescriptor(d, out.size() + 1);
    if (!f) return f.status();
    out.push_back(std::move(*f));
  }
  return out;
}

Result<std::vector<FieldDef>> readStructureTextByDescriptor(expr::Runtime& rt, std::string_view text) {
  if (!isPlainLiteral(text)) return malformed("no es una lista literal de descriptores");
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
  };
  skipBlanks();
  // Only the outer braces and the commas are parsed by hand here. Each descriptor is evaluated
  // separately.
  if (pos >= text.size() || text[pos] != '{') return malformed("falta la llave inicial");
  ++pos;
  std::vector<FieldDef> out;
  for (;;) {
    skipBlanks();
    if (pos < text.size() && text[pos] == '}') {
      ++pos;
      skipBlanks();
      // Non-blank text after the closing brace is rejected.
      if (pos != text.size()) return malformed("texto después de la llave final");
      return out;
    }
    if (!out.empty()) {
      // A comma is required before every descriptor except the first. Blanks before it were
      // already skipped.
      if (pos >= text.size() || text[pos] != ',') return malformed("falta una coma entre descriptores");
      ++pos;
    }
    // A slice ends at the first "}" after `pos`. In {{"A","C",8,0},{"B","N",5,2}}, the first slice
    // is {"A","C",8,0}.
    std::size_t close = text.find('}', pos);
    if (close == std::string_view::npos) return malformed("descriptor sin cerrar");
    auto v = evaluateLiteral(rt, text.substr(pos, close + 1 - pos));
    if (!v) return v.status();
    auto f = toDescriptor(*v, out.size() + 1);
    if (!f) return f.status();
    out.push_back(std::move(*f));
    pos = close + 1;
  }
}

Result<std::vector<FieldDef>> readStructureText(expr::Runtime& rt, std::string_view text) {
  // A text of 498 characters or more takes the by-descriptor reading; shorter texts are evaluated
  // whole.
  if (text.size() >= kLongStructureText) return readStructureTextByDescriptor(rt, text);
  return readWholeStructureText(rt, text);
}

}  // namespace orv::datastore
