// Operator semantics on values.
#include "expr/operators.h"

#include "expr/error.h"

namespace orv::expr {

using ast::BinOp;

namespace {

// Raises the type-mismatch error with both type names and the operator's symbol.
[[noreturn]] void mismatch(BinOp op, const Value& a, const Value& b, int pos) {
  raise(std::string("Tipos incompatibles para el operador ") + opSymbol(op) + ": " + typeNameOf(a.type()) +
            " y " + typeNameOf(b.type()),
        pos);
}

// Number operations raise without a position (overflow, division by zero).
template <class F>
Value numeric(F&& f, int pos) {
  // Errors raised without a position, such as from Number, get the operator's position. Errors
  // that already carry one are rethrown unchanged.
  try {
    return Value(f());
  } catch (const Error& e) {
    if (e.position() != 0) throw;
    raise(e.message(), pos);
  }
}

Date shifted(Date d, const Number& n, bool minus, int pos) {
  // The day count is rounded half away from zero, so adding 1.5 moves two days; date range errors
  // get the operator's position.
  std::int64_t days = n.round(0).toInt();
  try {
    return d.plusDays(minus ? -days : days);
  } catch (const Error& e) {
    raise(e.message(), pos);
  }
}

// Texts: "-" moves the trailing blanks of the left operand to the end.
std::string textMinus(const std::string& a, const std::string& b) {
  // "ab  " - "cd" gives "abcd  ": the result's length is always the sum of both lengths.
  std::size_t end = a.find_last_not_of(' ');
  std::size_t keep = end == std::string::npos ? 0 : end + 1;
  std::string r = a.substr(0, keep);
  r += b;
  r.append(a.size() - keep, ' ');
  return r;
}

bool contains(const Value& a, const Value& b, int pos) {
  if (!a.isText() || !b.isText()) mismatch(BinOp::Contains, a, b, pos);
  // a $ b is true when a occurs in b, so an empty left text is always found.
  return b.text().find(a.text()) != std::string::npos;
}

bool compare(BinOp op, const Value& a, const Value& b, int pos) {
  // Comparison errors from the value layer are raised again at the operator's position. The
  // default case handles GreaterEq.
  try {
    switch (op) {
      case BinOp::Eq: return valuesEqual(a, b, false);
      case BinOp::ExactEq: return valuesEqual(a, b, true);
      case BinOp::NotEq: return !valuesEqual(a, b, false);
      case BinOp::Less: return compareValues(a, b, false) < 0;
      case BinOp::LessEq: return compareValues(a, b, false) <= 0;
      case BinOp::Greater: return compareValues(a, b, false) > 0;
      default: return compareValues(a, b, false) >= 0;
    }
  } catch (const Error& e) {
    raise(e.message(), pos);
  }
}

Value subtract(const Value& a, const Value& b, int pos) {
  if (a.isNumber() && b.isNumber()) return numeric([&] { return a.number() - b.number(); }, pos);
  if (a.isText() && b.isText()) {
    // The size limit is checked before the new text is built.
    checkTextSize(a.text().size() + b.text().size());
    return Value(textMinus(a.text(), b.text()));
  }
  if (a.isDate() && b.isNumber()) return Value(shifted(a.date(), b.number(), true, pos));
  if (a.isDate() && b.isDate())
    return Value(Number::fromInt(static_cast<std::int64_t>(a.date().julian()) - b.date().julian()));
  mismatch(BinOp::Sub, a, b, pos);
}

Value arithmetic(BinOp op, const Value& a, const Value& b, int pos) {
  if (!a.isNumber() || !b.isNumber()) mismatch(op, a, b, pos);
  const Number& x = a.number();
  const Number& y = b.number();
  switch (op) {
    case BinOp::Mul: return numeric([&] { return x * y; }, pos);
    case BinOp::Div:
      // Zero divisors are checked before the call, so the error carries the operator's position.
      if (y.isZero()) raise("División por cero", pos);
      return numeric([&] { return x / y; }, pos);
    case BinOp::Mod:
      if (y.isZero()) raise("División por cero", pos);
      return numeric([&] { return x % y; }, pos);
    default: return numeric([&] { return x.pow(y); }, pos);
  }
}

}  // namespace

const char* opSymbol(BinOp op) {
  switch (op) {
    case BinOp::Add: return "+";
    case BinOp::Sub: return "-";
    case BinOp::Mul: return "*";
    case BinOp::Div: return "/";
    case BinOp::Mod: return "%";
    case BinOp::Pow: return "**";
    case BinOp::Eq: return "=";
    case BinOp::ExactEq: return "==";
    case BinOp::NotEq: return "!=";
    case BinOp::Less: return "<";
    case BinOp::LessEq: return "<=";
    case BinOp::Greater: return ">";
    case BinOp::GreaterEq: return ">=";
    case BinOp::Contains: return "$";
    case BinOp::None: return ":=";
  }
  return "?";
}

void addInto(Value& a, const Value& b, int pos) {
  if (a.isText() && b.isText()) {
    std::string& s = a.text();
    checkTextSize(s.size() + b.text().size());
    // Reserves at least 64 bytes and twice the needed size, so repeated "+=" on one text grows its
    // storage geometrically instead of on every append.
    if (s.capacity() < s.size() + b.text().size()) s.reserve(std::max<std::size_t>(64, 2 * (s.size() + b.text().size())));
    s += b.text();
    // Memo plus non-memo text becomes a plain text value; the string is moved, not copied.
    if (a.type() == Type::Memo && b.type() != Type::Memo) a = Value(std::move(s));
    return;
  }
  if (a.isNumber() && b.isNumber()) {
    a = numeric([&] { return a.number() + b.number(); }, pos);
    return;
  }
  if (a.isDate() && b.isNumber()) {
    a = Value(shifted(a.date(), b.number(), false, pos));
    return;
  }
  // A number plus a date gives a date, the same as date plus number.
  if (a.isNumber() && b.isDate()) {
    a = Value(shifted(b.date(), a.number(), false, pos));
    return;
  }
  mismatch(BinOp::Add, a, b, pos);
}

Value applyBinary(BinOp op, const Value& a, const Value& b, int pos) {
  switch (op) {
    case BinOp::Add: {
      // "+" copies the left operand and appends into the copy, so `a` itself is never changed.
      Value r = a;
      addInto(r, b, pos);
      return r;
    }
    case BinOp::Sub: return subtract(a, b, pos);
    case BinOp::Mul:
    case BinOp::Div:
    case BinOp::Mod:
    case BinOp::Pow: return arithmetic(op, a, b, pos);
    case BinOp::Contains: return Value(contains(a, b, pos));
    // BinOp::None is plain assignment: the value is the right operand.
    case BinOp::None: return b;
    default: return Value(compare(op, a, b, pos));
  }
}

}  // namespace orv::expr
