// Functions on values of any type (EMPTY VALTYPE TYPE EVAL TRANSFORM) and
// the helpers through which stored expressions run: EVALUA, CICLO,
// ESTATICA, PUBLICA and DIV_ZERO.
#include "expr/args.h"
#include "expr/error.h"
#include "expr/eval.h"
#include "expr/picture.h"
#include "expr/stdlib.h"
#include "expr/utf8.h"

namespace orv::expr {

namespace {

using Fn = Value (*)(Runtime&, std::vector<Value>&);

Value fnEmpty(Runtime&, std::vector<Value>& v) { return Value(v.empty() || v[0].isEmpty()); }

Value fnValtype(Runtime&, std::vector<Value>& v) {
  return Value(std::string(1, typeLetter(v.empty() ? Type::Nil : v[0].type())));
}

// TYPE(text): the type letter of the text's value; "UE" when it does not
// compile, "U" when it cannot be evaluated.
Value fnType(Runtime& rt, std::vector<Value>& v) {
  Args a("TYPE", v);
  const std::string& text = a.text(0);
  std::shared_ptr<const ast::Program> prog;
  try {
    prog = detail::compileCached(rt.state(), text);
  } catch (const Error&) {
    return Value("UE");
  }
  try {
    detail::DepthGuard guard(rt.state(), 0);
    return Value(std::string(1, typeLetter(ast::evalProgram(rt, prog).type())));
  } catch (const Error&) {
    return Value("U");
  }
}

Value fnEval(Runtime& rt, std::vector<Value>& v) {
  Args a("EVAL", v);
  Value block = a.block(0);
  std::vector<Value> rest(v.begin() + 1, v.end());
  return rt.evalBlock(block, std::move(rest));
}

Value fnTransform(Runtime&, std::vector<Value>& v) {
  Args a("TRANSFORM", v);
  std::string picture = a.has(1) ? a.text(1) : std::string();
  return Value(transform(a.at(0), picture));
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

Value evalua(Runtime& rt, const std::string& text) {
  if (blank(text)) return Value(true);
  return rt.evaluate(text);
}

// EVALUA(text): the value of the expression written in the text; .T. for an empty text.
Value fnEvalua(Runtime& rt, std::vector<Value>& v) {
  Args a("EVALUA", v);
  return evalua(rt, a.text(0));
}

// CICLO(body, condition): evaluates the text `body` while the text `condition` is true.
Value fnCiclo(Runtime& rt, std::vector<Value>& v) {
  Args a("CICLO", v);
  std::string body = a.text(0);
  std::string cond = a.text(1);
  for (;;) {
    Value c = evalua(rt, cond);
    if (!c.isLogical()) a.fail("la condición debe ser de tipo lógico");
    if (!c.logical()) return Value();
    rt.state().step();
    evalua(rt, body);
  }
}

// ESTATICA(name [, value]) -> the value stored before (nil the first time).
Value fnEstatica(Runtime& rt, std::vector<Value>& v) {
  Args a("ESTATICA", v);
  std::string key = utf8::toUpper(a.text(0));
  auto& store = rt.keyedStore();
  auto it = store.find(key);
  if (it == store.end()) {
    store.emplace(key, a.at(1));
    return Value();
  }
  Value previous = it->second;
  if (v.size() > 1) it->second = v[1];
  return previous;
}

Value fnPublica(Runtime& rt, std::vector<Value>& v) {
  Args a("PUBLICA", v);
  rt.vars().declarePublic(a.text(0), a.at(1));
  return Value();
}

// DIV_ZERO(a, b) -> a / b, or 0 when b is 0.
Value fnDivZero(Runtime&, std::vector<Value>& v) {
  Args a("DIV_ZERO", v);
  const Number& x = a.number(0);
  const Number& y = a.number(1);
  if (y.isZero()) return Value(Number());
  return Value(x / y);
}

}  // namespace

void registerValueFunctions(FunctionRegistry& r) {
  const std::pair<const char*, Fn> fns[] = {
      {"EMPTY", fnEmpty},       {"VALTYPE", fnValtype}, {"TYPE", fnType},         {"EVAL", fnEval},
      {"TRANSFORM", fnTransform}, {"EVALUA", fnEvalua}, {"CICLO", fnCiclo},       {"ESTATICA", fnEstatica},
      {"PUBLICA", fnPublica},   {"DIV_ZERO", fnDivZero},
  };
  for (const auto& [name, fn] : fns) r.add(name, fn);
}

}  // namespace orv::expr
