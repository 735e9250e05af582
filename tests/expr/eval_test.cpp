// The language end to end: literals, operators and their precedence, the
// xBase text rules, dates, arrays, code blocks, macros and assignments; and
// the errors with their Spanish messages and positions.
#include <gtest/gtest.h>

#include "expr/runtime.h"
#include "test_support.h"

namespace orv::expr {
namespace {

using test::describe;

struct Case {
  const char* text;
  const char* expected;
};

class Eval : public ::testing::Test {
 protected:
  std::string run(const char* text) { return describe(Expression::compile(text).eval(rt)); }
  Runtime rt;
};

TEST_F(Eval, LiteralsAndOperators) {
  const Case cases[] = {
      {"1 + 2 * 3", "N:7"},
      {"(1 + 2) * 3", "N:9"},
      {"2 ** 3 ^ 2", "N:64"},
      {"-2 ^ 2", "N:4"},
      {"7 % 4 + 10 / 4", "N:5.50"},
      {"'a' + \"b\" + [c]", "C:abc"},
      {"'ab   ' - 'cd'", "C:abcd   "},
      {".T. .AND. .F. .OR. .Y.", "L:.T."},
      {".NOT. .N.", "L:.T."},
      {"!1 = 2", "L:.T."},
      {"'ABC' = 'AB'", "L:.T."},
      {"'AB' = 'ABC'", "L:.F."},
      {"'ABC' = ''", "L:.T."},
      {"'ABC' == 'AB'", "L:.F."},
      {"'AB ' == 'AB'", "L:.F."},
      {"'ABC' != 'AB'", "L:.F."},
      {"'ABC' <> 'X'", "L:.T."},
      {"'ABC' # 'ABD'", "L:.T."},
      {"'B' > 'ABC'", "L:.T."},
      {"'bc' $ 'abcd'", "L:.T."},
      {"NIL = NIL", "L:.T."},
      {"NIL == 0", "L:.F."},
      {"1.5 <= 1.50", "L:.T."},
      {"(1, 2, 'last')", "C:last"},
      {"IIF(1 > 2, 'a', 'b')", "C:b"},
      {"IF(.T., 1)", "N:1"},
      {"IIF(.F., 1)", "U"},
      {"STOD('20240301') - 1", "D:29-02-2024"},
      {"1 + STOD('20240228')", "D:29-02-2024"},
      {"STOD('20240301') - STOD('20240201')", "N:29"},
      {"{1, 'a', {.T.}}", "A:{N:1,C:a,A:{L:.T.}}"},
      {"{1, , 3}", "A:{N:1,U,N:3}"},
      {"{}", "A:{}"},
      {"{10, 20, 30}[2]", "N:20"},
      {"{{1, 2}, {3, 4}}[2][1]", "N:3"},
      {"{{1, 2}, {3, 4}}[2, 2]", "N:4"},
      {"EVAL({|a, b| a * b}, 6, 7)", "N:42"},
      {"EVAL({|| 'x', 'y'})", "C:y"},
      {"EVAL({|x| EVAL({|y| x + y}, 2)}, 40)", "N:42"},
      {"EVAL(EVAL({|n| {|m| n * m}}, 6), 7)", "N:42"},
      {"EVAL({|a| a}, )", "U"},
      {"x := 5, x += 2, x *= 3, x", "N:21"},
      {"s := 'ab', s += 'cd', s", "C:abcd"},
      {"n := 1, n++ + n", "N:3"},
      {"n := 1, ++n + n", "N:4"},
      {"d := STOD('20240101'), d++, d", "D:02-01-2024"},
      {"a := {1, 2}, b := a, b[1] := 9, a[1]", "N:9"},
      {"a := {{0}}, a[1][1] := 'z', a[1, 1]", "C:z"},
      {"M->mv := 3, mv + M->MV", "N:6"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.expected) << c.text;
}

TEST_F(Eval, MacrosExpandNamedValues) {
  rt.vars().declarePublic("CEXP", Value("1 + 1"));
  rt.vars().declarePublic("CNAME", Value("MCODIGO"));
  rt.vars().declarePublic("CSUF", Value("CODIGO  "));
  rt.vars().declarePublic("MCODIGO", Value("A-01"));
  rt.vars().declarePublic("CFUN", Value("upper"));
  const Case cases[] = {
      {"&cExp * 10", "N:20"},
      {"&cName", "C:A-01"},
      {"M&cSuf", "C:A-01"},
      {"&(\"M\" + 'CODIGO')", "C:A-01"},
      {"&cFun('x')", "C:X"},
      {"&cName := 'B-02', MCODIGO", "C:B-02"},
      {"&('NUEVA') := 7, NUEVA", "N:7"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text), c.expected) << c.text;
}

TEST_F(Eval, AssignmentCreatesAPublicWhenTheNameIsUnknown) {
  rt.vars().pushScope();
  rt.vars().declarePrivate("P", Value(1));
  run("P := 2, Q := 3");
  rt.vars().popScope();
  EXPECT_FALSE(rt.vars().exists("P"));  // the private was assigned and went with its scope
  EXPECT_EQ(describe(rt.vars().get("Q")), "N:3");
}

TEST_F(Eval, AndOrShortCircuit) {
  EXPECT_EQ(run(".F. .AND. UNDEFINED_NAME"), "L:.F.");
  EXPECT_EQ(run(".T. .OR. UNDEFINED_NAME"), "L:.T.");
  EXPECT_EQ(run("IIF(.T., 1, UNDEFINED_NAME)"), "N:1");
}

TEST_F(Eval, CompileOnceEvaluateManyTimes) {
  Expression e = Expression::compile("n := n + 1");
  rt.vars().declarePublic("N", Value(0));
  for (int i = 0; i < 1000; ++i) e.eval(rt);
  EXPECT_EQ(describe(rt.vars().get("N")), "N:1000");
  Expression copy = e;
  copy.eval(rt);
  EXPECT_EQ(copy.text(), "n := n + 1");
  EXPECT_EQ(describe(rt.vars().get("N")), "N:1001");
}

TEST_F(Eval, LaterRegistrationsAreHonoured) {
  Expression e = Expression::compile("TWICE(21)");
  EXPECT_THROW(e.eval(rt), Error);
  rt.functions().add("twice", [](Runtime&, std::vector<Value>& a) { return Value(a[0].number() * Number::fromInt(2)); });
  EXPECT_EQ(describe(e.eval(rt)), "N:42");
  rt.functions().add("TWICE", [](Runtime&, std::vector<Value>&) { return Value("replaced"); });
  EXPECT_EQ(describe(e.eval(rt)), "C:replaced");
}

struct ErrorCase {
  const char* text;
  const char* message;  // start of the message
  int position;
};

TEST_F(Eval, ErrorsCarryAMessageAndThePosition) {
  const ErrorCase cases[] = {
      {"", "Expresión vacía", 1},
      {"1 +", "Error de sintaxis: la expresión está incompleta", 4},
      {"(1 + 2", "Error de sintaxis: se esperaba ')'", 7},
      {"1 + * 2", "Error de sintaxis: símbolo inesperado", 5},
      {"'abc", "Cadena sin terminar", 1},
      {"1 ? 2", "Carácter no válido: ?", 3},
      {"a.b.", "Error de sintaxis: '.' inesperado", 2},
      {"3 := 4", "No se puede asignar a esta expresión", 3},
      {"NOEXISTE + 1", "Variable no existe: NOEXISTE", 1},
      {"'año' + NADA", "Variable no existe: NADA", 9},
      {"NOFUNC(1)", "Función no existe: NOFUNC", 1},
      {"1 + 'a'", "Tipos incompatibles para el operador +: numérico y carácter", 3},
      {"1 / 0", "División por cero", 3},
      {"{1, 2}[3]", "Índice fuera de rango: 3", 7},
      {"x := 5, x[1]", "No es una matriz", 10},
      {"IIF(1, 2, 3)", "Se esperaba un valor lógico en IIF", 1},
      {"1 .AND. .T.", "Se esperaba un valor lógico en .AND.", 3},
      {"SUBSTR(5, 1)", "SUBSTR: el argumento 1 debe ser de tipo carácter", 1},
      {"{|a, a| a}", "Parámetro repetido: A", 6},
      {"'x' < 1", "No se pueden comparar valores de tipo carácter y numérico", 5},
      {"&('1 +')", "Error en la macro \"1 +\": Error de sintaxis", 1},
      {"ALIASX->CAMPO", "Alias no existe: ALIASX", 1},
  };
  for (const auto& c : cases) {
    try {
      Expression::compile(c.text).eval(rt);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << c.text << " -> " << e.message();
      EXPECT_EQ(e.position(), c.position) << c.text << " -> " << e.message();
      EXPECT_NE(std::string(e.what()).find("(posición"), std::string::npos);
    }
  }
}

TEST_F(Eval, StructureTextsOfAnyLengthReadAsOneList) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) {
    if (i) text += ",";
    text += "{\"CAMPO" + std::to_string(i) + "\",\"C\"," + std::to_string(i + 1) + ",0}";
  }
  text += "}";
  ASSERT_GT(text.size(), 498u);
  Value whole = rt.evaluate(text);
  ASSERT_EQ(whole.array()->size(), 40u);
  // Read descriptor by descriptor: from the second character up to the first "}".
  std::string rest = text;
  std::size_t k = 0;
  while (rest != "}") {
    std::size_t close = rest.find('}');
    Value one = rt.evaluate(rest.substr(1, close));
    EXPECT_EQ(describe(one), describe((*whole.array())[k++]));
    rest = rest.substr(close + 1);
  }
  EXPECT_EQ(k, 40u);
}

}  // namespace
}  // namespace orv::expr
