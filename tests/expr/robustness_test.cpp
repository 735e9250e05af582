// No input may crash, hang or exhaust the stack: nesting limits, runaway
// recursion through blocks and macros, the step limit, cycles of arrays and
// blocks reclaimed, deep chains released without recursion.
#include <gtest/gtest.h>

#include <memory>

#include "expr/runtime.h"
#include "test_support.h"

namespace orv::expr {
namespace {

std::string errorOf(Runtime& rt, const std::string& text) {
  try {
    rt.evaluate(text);
  } catch (const Error& e) {
    return e.message();
  }
  return "sin error";
}

TEST(Robustness, DeepSyntaxIsRefusedNotRecursedInto) {
  Runtime rt;
  EXPECT_EQ(errorOf(rt, std::string(5000, '(') + "1" + std::string(5000, ')')), "Expresión demasiado anidada");
  EXPECT_EQ(errorOf(rt, std::string(5000, '-') + "1"), "Expresión demasiado anidada");
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += " * 1";
  EXPECT_EQ(errorOf(rt, chain), "Expresión demasiado compleja");
  std::string sum = "'a'";
  for (int i = 0; i < 5000; ++i) sum += " + 'a'";
  EXPECT_EQ(rt.evaluate(sum).text().size(), 5001u);  // a long "+" run is one flat node
}

TEST(Robustness, RunawayRecursionStopsWithAMessage) {
  Runtime rt;
  rt.vars().declarePublic("B", Value());
  EXPECT_EQ(errorOf(rt, "B := {|n| EVAL(B, n + 1)}, EVAL(B, 1)").rfind("Anidamiento excesivo", 0), 0u);
  rt.vars().declarePublic("CM", Value("&CM"));
  EXPECT_EQ(errorOf(rt, "&CM").rfind("Anidamiento excesivo", 0), 0u);
  EXPECT_EQ(errorOf(rt, "EVALUA(\"EVALUA('EVALUA(CHR(34)+CHR(34))')\")"), "sin error");
  rt.vars().declarePublic("CE", Value("EVALUA(CE)"));
  EXPECT_EQ(errorOf(rt, "EVALUA(CE)").rfind("Anidamiento excesivo", 0), 0u);
  EXPECT_EQ(rt.evaluate("1 + 1").number(), Number::fromInt(2));  // the runtime is usable afterwards
}

TEST(Robustness, StepLimitEndsEndlessLoops) {
  Runtime rt;
  rt.setStepLimit(10000);
  EXPECT_EQ(errorOf(rt, "CICLO('1', '.T.')"), "Límite de ejecución excedido");
  rt.setStepLimit(10000);
  rt.vars().declarePublic("F", Value());
  EXPECT_EQ(errorOf(rt, "F := {|n| IIF(n > 0, EVAL(F, n-1) + EVAL(F, n-1), 1)}, EVAL(F, 40)"),
            "Límite de ejecución excedido");
}

TEST(Robustness, CyclesAreReclaimed) {
  std::weak_ptr<Array> watch;
  {
    Runtime rt;
    rt.vars().declarePublic("A", Value());
    rt.evaluate("A := {}, AADD(A, A)");  // an array that holds itself
    watch = rt.vars().get("A").array();
    rt.vars().set("A", Value());
    EXPECT_FALSE(watch.expired());  // reference counting alone cannot free it
    rt.collectCycles();
    EXPECT_TRUE(watch.expired());

    rt.evaluate("A := {1}, AADD(A, A)");
    watch = rt.vars().get("A").array();
    rt.collectCycles();
    EXPECT_FALSE(watch.expired());  // still reachable from A: untouched
    EXPECT_EQ(rt.evaluate("LEN(A)").number(), Number::fromInt(2));
  }
  EXPECT_TRUE(watch.expired());  // the runtime's end frees the rest
}

TEST(Robustness, BlockFrameCyclesAreReclaimed) {
  Runtime rt;
  rt.vars().declarePublic("KEEP", Value());
  rt.evaluate("KEEP := EVAL({|x| x := {|| x}, x})");  // the block holds the frame holding the block
  std::weak_ptr<const CodeBlock> watch = rt.vars().get("KEEP").block();
  rt.vars().set("KEEP", Value());
  rt.collectCycles();
  EXPECT_TRUE(watch.expired());
}

TEST(Robustness, LongChainsReleaseWithoutDeepRecursion) {
  Value v = Value::array({});
  for (int i = 0; i < 1000000; ++i) v = Value::array({v});
  v = Value();  // would overflow the stack if released recursively
  Runtime rt;
  rt.vars().declarePublic("A", Value());
  rt.evaluate("A := {}, I := 0, CICLO('A := {A}, I := I + 1', 'I < 100000')");
  rt.vars().set("A", Value());
  SUCCEED();
}

TEST(Robustness, ArgumentsAndResultsAreBounded) {
  Runtime rt;
  EXPECT_EQ(errorOf(rt, "SPACE(1000000000)"), "Cadena demasiado larga");
  EXPECT_EQ(errorOf(rt, "ARRAY(1000, 1000, 1000)"), "ARRAY: matriz demasiado grande");
  EXPECT_EQ(errorOf(rt, "X := REPLICATE('x', 10000000), X + X"), "Cadena demasiado larga");
  EXPECT_EQ(errorOf(rt, "STOD('99991231') + 1"), "Fecha fuera de rango");
}

}  // namespace
}  // namespace orv::expr
