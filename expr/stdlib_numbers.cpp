// Number functions: STR VAL STRZERO ROUND INT ABS MAX MIN MOD SQRT.
#include <algorithm>
#include <cmath>

#include "expr/args.h"
#include "expr/error.h"
#include "expr/number_text.h"
#include "expr/stdlib.h"

namespace orv::expr {

namespace {

using Fn = Value (*)(Runtime&, std::vector<Value>&);

int optInt(Args& a, std::size_t i) {
  if (!a.has(i)) return -1;
  std::int64_t n = a.integer(i);
  return n < 0 ? 0 : (n > 255 ? 255 : static_cast<int>(n));
}

Value fnStr(Runtime&, std::vector<Value>& v) {
  Args a("STR", v);
  const Number& n = a.number(0);
  return Value(strNumber(n, optInt(a, 1), optInt(a, 2)));
}

Value fnStrzero(Runtime&, std::vector<Value>& v) {
  Args a("STRZERO", v);
  const Number& n = a.number(0);
  return Value(strZero(n, optInt(a, 1), optInt(a, 2)));
}

Value fnVal(Runtime&, std::vector<Value>& v) {
  Args a("VAL", v);
  return Value(valText(a.text(0)));
}

Value fnRound(Runtime&, std::vector<Value>& v) {
  Args a("ROUND", v);
  const Number& n = a.number(0);
  std::int64_t d = a.integer(1, 0);
  return Value(n.round(static_cast<int>(std::clamp<std::int64_t>(d, -38, 18))));
}

Value fnInt(Runtime&, std::vector<Value>& v) {
  Args a("INT", v);
  return Value(a.number(0).trunc());
}

Value fnAbs(Runtime&, std::vector<Value>& v) {
  Args a("ABS", v);
  return Value(a.number(0).abs());
}

// MAX/MIN of two numbers or two dates.
Value extreme(Args& a, bool wantMax) {
  Value& x = a.at(0);
  Value& y = a.at(1);
  if (x.isNumber() && y.isNumber()) {
    bool xBigger = y.number() < x.number();
    return (xBigger == wantMax) ? x : y;
  }
  if (x.isDate() && y.isDate()) {
    bool xBigger = y.date() < x.date();
    return (xBigger == wantMax) ? x : y;
  }
  a.fail("los argumentos deben ser dos números o dos fechas");
}

Value fnMax(Runtime&, std::vector<Value>& v) {
  Args a("MAX", v);
  return extreme(a, true);
}

Value fnMin(Runtime&, std::vector<Value>& v) {
  Args a("MIN", v);
  return extreme(a, false);
}

// MOD(a, b): the remainder takes the sign of the divisor, as in dBase.
Value fnMod(Runtime&, std::vector<Value>& v) {
  Args a("MOD", v);
  const Number& x = a.number(0);
  const Number& y = a.number(1);
  if (y.isZero()) raise("División por cero");
  Number r = x % y;
  if (!r.isZero() && r.sign() != y.sign()) r = r + y;
  return Value(r);
}

Value fnSqrt(Runtime&, std::vector<Value>& v) {
  Args a("SQRT", v);
  const Number& n = a.number(0);
  if (n.sign() <= 0) return Value(Number());
  double r = std::sqrt(n.toDouble());
  Number exact = Number::fromDouble(r);
  if (exact.scale() == 0 && exact * exact == n) return Value(exact.withScale(2));
  return Value(Number::approx(r, std::max(2, n.scale())));
}

}  // namespace

void registerNumberFunctions(FunctionRegistry& r) {
  const std::pair<const char*, Fn> fns[] = {
      {"STR", fnStr}, {"STRZERO", fnStrzero}, {"VAL", fnVal}, {"ROUND", fnRound}, {"INT", fnInt},
      {"ABS", fnAbs}, {"MAX", fnMax},         {"MIN", fnMin}, {"MOD", fnMod},     {"SQRT", fnSqrt},
  };
  for (const auto& [name, fn] : fns) r.add(name, fn);
}

}  // namespace orv::expr
