// Compiling and evaluating index keys and FOR conditions.
#include "tables/tag_key.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tables/codepage.h"
#include "tables/workspace.h"

namespace orv::tables {

namespace {

std::string squeezeUpper(std::string_view s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> splitPlus(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  for (char c : s) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // A plus inside parentheses does not split, so "UPPER(A+B)" stays one term. splitCall then
    // gives the argument "A+B", which names no field, so the key goes to the expression fallback.
    if (c == '+' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// "FN(ARG)" -> FN and ARG; false when the term is not a one-argument call.
bool splitCall(const std::string& t, std::string* fn, std::string* arg) {
  auto open = t.find('(');
  if (open == std::string::npos || t.back() != ')') return false;
  *fn = t.substr(0, open);
  *arg = t.substr(open + 1, t.size() - open - 2);
  // An argument that holds a parenthesis or a comma is nested or has several arguments, and the
  // fast path handles neither.
  return arg->find_first_of("(),") == std::string::npos;
}

std::int32_t julianOf(int y, int m, int d) {
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  // Gregorian date to Julian day number, using integer division. For 2000-01-01: a=1, yy=6799,
  // mm=10, so 1+306+2481635+1699-67+16-32045 = 2451545.
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

std::int32_t julianFromRaw(const char* p) {
  int v[8];
  for (int i = 0; i < 8; ++i) {
    // Non-digit bytes, as in a blank date field, give 0, and so does a year, month or day out of
    // range. Such records all key as day 0.
    if (p[i] < '0' || p[i] > '9') return 0;
    v[i] = p[i] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  if (y == 0 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  return julianOf(y, m, d);
}

double numberFromRaw(const char* p, std::size_t n) {
  char buf[40];
  // Field bytes have no terminating NUL, so at most 39 are copied into a terminated buffer. strtod
  // skips leading blanks, and an all-blank field reads as 0.
  n = std::min(n, sizeof buf - 1);
  std::memcpy(buf, p, n);
  buf[n] = '\0';
  return std::strtod(buf, nullptr);
}

}  // namespace

expr::Value evalOver(const expr::Expression& e, const EvalContext& ctx) {
  if (!ctx.runtime) throw expr::Error("no hay intérprete para evaluar " + e.text());
  // Without a workspace the view is evaluated directly. With one, the guard makes the view the
  // current area while the evaluation runs.
  if (!ctx.workspace) return e.eval(*ctx.runtime, *ctx.view);
  Workspace::EvalAreaGuard guard(*ctx.workspace, ctx.view);
  return e.eval(*ctx.runtime, *ctx.view);
}

Result<std::string> keyFromValue(const expr::Value& v, KeyType type, int length, bool cut) {
  switch (type) {
    case KeyType::Numeric:
      if (!v.isNumber()) return Status::invalid("la clave no es numérica");
      return encodeNumericKey(v.number().toDouble());
    case KeyType::Date:
      if (!v.isDate()) return Status::invalid("la clave no es una fecha");
      return encodeDateKey(v.date().julian());
    case KeyType::Character: break;
  }
  std::string bytes;
  if (v.isText()) {
    auto b = utf8ToCp1252(v.text());
    if (!b) return Status::invalid("la clave tiene caracteres que no se pueden guardar");
    bytes = std::move(*b);
  } else if (v.isLogical()) {
    bytes = v.logical() ? "T" : "F";
  } else if (v.isDate()) {
    bytes = v.date().dtos();
  } else if (v.isNumber()) {
    bytes = v.number().toString();
  } else {
    return Status::invalid("tipo de clave no soportado");
  }
  // Uncut bytes let resolve measure the natural length; cut keys go through encodeCharacterKey
  // with the tag's length.
  if (!cut) return bytes;
  return encodeCharacterKey(bytes, length);
}

Result<TagKey> TagKey::compile(const TableHeader& h, std::string_view keyText, std::string_view forText) {
  TagKey k;
  std::string key = squeezeUpper(keyText);
  bool fast = !key.empty();
  auto terms = splitPlus(key);
  for (const auto& t : terms) {
    std::string fn, arg = t;
    bool call = splitCall(t, &fn, &arg);
    int fi = h.fieldIndex(call ? arg : t);
    // Any term that is not a field, DTOS(field) or UPPER(field) sends the whole key to the
    // expression fallback.
    if (fi < 0 || (call && fn != "DTOS" && fn != "UPPER")) { fast = false; break; }
    const FieldLayout& f = h.fields[static_cast<std::size_t>(fi)];
    char ty = f.desc.type;
    Part p{f.offset, static_cast<std::uint32_t>(f.desc.width), call && fn == "UPPER"};
    // DTOS of a date field is taken as the field's raw bytes, which julianFromRaw also reads as
    // year, month and day digits.
    bool ok = (ty == 'C' && (!call || fn == "UPPER")) || (ty == 'D' && call && fn == "DTOS");
    // A lone numeric or date field with no call becomes an 8-byte numeric or date key. Next to
    // other terms, such a field is rejected and the key falls back.
    if (!call && terms.size() == 1 && (ty == 'N' || ty == 'F')) {
      k.type_ = KeyType::Numeric;
      ok = true;
    } else if (!call && terms.size() == 1 && ty == 'D') {
      k.type_ = KeyType::Date;
      k.dateKey_ = true;
      ok = true;
    }
    if (!ok) { fast = false; break; }
    k.parts_.push_back(p);
  }
  if (fast) {
    if (k.type_ == KeyType::Character) {
      // For "LAST+UPPER(FIRST)" with widths 20 and 15, the key is 35 bytes.
      for (const auto& p : k.parts_) k.length_ += static_cast<int>(p.width);
    } else {
      k.length_ = 8;
      if (k.type_ == KeyType::Numeric) k.numField_ = 0;
    }
  } else {
    // Parts gathered before the failing term are dropped. The length stays 0 until resolve sets
    // type and length from a blank record.
    k.parts_.clear();
    k.type_ = KeyType::Character;
    try {
      k.keyExpr_ = expr::Expression::compile(keyText);
    } catch (const expr::Error& e) {
      return Status::invalid("expresión de clave inválida \"" + std::string(keyText) + "\": " + e.message());
    }
  }
  std::string cond = squeezeUpper(forText);
  // Only these exact squeezed spellings skip compiling. Any other condition, such as
  // "DELETED()=.F.", is evaluated as an expression.
  if (cond.empty() || cond == ".T.") k.forKind_ = ForKind::Always;
  else if (cond == "!DELETED()" || cond == ".NOT.DELETED()" || cond == "NOTDELETED()") k.forKind_ = ForKind::NotDeleted;
  else if (cond == "DELETED()") k.forKind_ = ForKind::Deleted;
  else {
    k.forKind_ = ForKind::Expression;
    try {
      k.forExpr_ = expr::Expression::compile(forText);
    } catch (const expr::Error& e) {
      return Status::invalid("condición inválida \"" + std::string(forText) + "\": " + e.message());
    }
  }
  return k;
}

Status TagKey::resolve(const EvalContext& ctx) {
  if (!keyExpr_) return Status::ok();
  try {
    expr::Value v = evalOver(*keyExpr_, ctx);
    if (v.isNumber()) type_ = KeyType::Numeric;
    else if (v.isDate()) type_ = KeyType::Date;
    else type_ = KeyType::Character;
    // The key is taken uncut, so its size is the key's own length: a 10-character text on the
    // blank record gives length 10.
    auto k = keyFromValue(v, type_, 0, false);
    if (!k) return Status::invalid("clave \"" + keyExpr_->text() + "\": " + k.status().message());
    length_ = static_cast<int>(k->size());
    if (length_ == 0) return Status::invalid("clave \"" + keyExpr_->text() + "\" de longitud 0");
    return Status::ok();
  } catch (const expr::Error& e) {
    return Status::invalid("clave \"" + keyExpr_->text() + "\": " + e.message());
  }
}

Status TagKey::fallbackKey(std::string_view, const EvalContext& ctx, std::string& out) const {
  try {
    // rec is not read here: the expression sees the record through ctx.view, which must already
    // show it.
    expr::Value v = evalOver(*keyExpr_, ctx);
    auto k = keyFromValue(v, type_, length_, true);
    if (!k) return Status::invalid("clave \"" + keyExpr_->text() + "\": " + k.status().message());
    out = std::move(*k);
    return Status::ok();
  } catch (const expr::Error& e) {
    return Status::invalid("clave \"" + keyExpr_->text() + "\": " + e.message());
  }
}

bool TagKey::directKey(std::string_view rec, std::uint8_t* out) const {
  const Part& p0 = parts_[0];
  // The first part is checked here because numeric and date keys read only that part.
  if (p0.offset + p0.width > rec.size()) return false;
  if (type_ == KeyType::Numeric) {
    encodeNumericKeyTo(numberFromRaw(rec.data() + p0.offset, p0.width), out);
    return true;
  }
  if (type_ == KeyType::Date) {
    encodeNumericKeyTo(static_cast<double>(julianFromRaw(rec.data() + p0.offset)), out);
    return true;
  }
  const std::size_t length = static_cast<std::size_t>(length_);
  std::size_t at = 0;
  for (const Part& p : parts_) {
    if (p.offset + p.width > rec.size()) return false;
    // A length set below the natural one cuts the last parts. With widths 20 and 15 and length 30,
    // the first part is copied whole and the second gives 10 bytes.
    const std::size_t n = std::min<std::size_t>(p.width, length - at);
    std::memcpy(out + at, rec.data() + p.offset, n);
    if (p.upper)
      for (std::size_t i = at; i < at + n; ++i) out[i] = cp1252Upper(out[i]);
    at += n;
    if (at == length) break;
  }
  // A longer length pads with blanks: with the same parts and length 40, five blanks follow.
  if (at < length) std::memset(out + at, ' ', length - at);
  return true;
}

Status TagKey::key(std::string_view rec, const EvalContext& ctx, std::string& out) const {
  if (keyExpr_) return fallbackKey(rec, ctx, out);
  out.resize(static_cast<std::size_t>(length_));
  if (!directKey(rec, reinterpret_cast<std::uint8_t*>(out.data()))) return Status::corruption("registro corto");
  return Status::ok();
}

Result<bool> TagKey::includes(std::string_view rec, const EvalContext& ctx) const {
  switch (forKind_) {
    case ForKind::Always: return true;
    // The deleted flag is the record's first byte, and an empty record counts as not deleted.
    case ForKind::NotDeleted: return rec.empty() || rec[0] != kDeletedFlag;
    case ForKind::Deleted: return !rec.empty() && rec[0] == kDeletedFlag;
    case ForKind::Expression: break;
  }
  try {
    expr::Value v = evalOver(*forExpr_, ctx);
    if (!v.isLogical()) return Status::invalid("la condición \"" + forExpr_->text() + "\" no es lógica");
    return v.logical();
  } catch (const expr::Error& e) {
    return Status::invalid("condición \"" + forExpr_->text() + "\": " + e.message());
  }
}

}  // namespace orv::tables
