// libFuzzer target of the expression language: every input is compiled and,
// when it compiles, evaluated against a small work area and a few named
// values, with a step limit so that loops end. Any crash, sanitizer report,
// hang or runaway memory is a fault; expr::Error is the expected outcome of
// bad input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "expr/runtime.h"

namespace {

using namespace orv::expr;

class Area final : public FieldSource {
 public:
  std::string_view alias() const override { return "Tran0001"; }
  int fieldIndex(std::string_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<int>(i);
    return -1;
  }
  Value getField(int i) const override { return values_[static_cast<std::size_t>(i)]; }
  void putField(int i, const Value& v) override {
    Value& f = values_[static_cast<std::size_t>(i)];
    if (f.type() != v.type()) throw Error("Tipo de dato incorrecto para el campo");
    f = v;
  }
  std::uint64_t layoutId() const override { return 42; }

 private:
  std::vector<std::string> names_ = {"NOMBRE", "CANT", "FECHA", "ACTIVO", "NOTAS"};
  std::vector<Value> values_ = {Value("ACME        "), Value(*Number::parse("12.50")),
                                Value(*Date::fromYmd(2024, 3, 5)), Value(true), Value::memo("texto")};
};

class Areas final : public Workspace {
 public:
  FieldSource* currentArea() override { return &area; }
  FieldSource* areaByAlias(std::string_view alias) override { return alias == "TRAN0001" ? &area : nullptr; }
  Area area;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  Runtime rt;
  Areas areas;
  rt.setWorkspace(&areas);
  rt.setStepLimit(20000);
  rt.vars().declarePublic("CEXP", Value("CANT * 2"));
  rt.vars().declarePublic("CNAME", Value("NOMBRE"));
  rt.vars().declarePublic("ALISTA", rt.newArray({Value(1), Value("b"), Value()}));
  try {
    Expression e = Expression::compile(text);
    Expression copy = e;
    try {
      e.eval(rt, areas.area);
    } catch (const Error&) {
    }
    copy.eval(rt);
  } catch (const Error&) {
  }
  return 0;
}
