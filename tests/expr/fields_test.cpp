// Names against work areas: fields of the current area first, then named
// values; alias->field; writing fields; field positions cached per layout.
#include <gtest/gtest.h>

#include "expr/runtime.h"
#include "test_support.h"

namespace orv::expr {
namespace {

using test::describe;
using test::MemoryArea;
using test::MemoryWorkspace;

class Fields : public ::testing::Test {
 protected:
  Fields()
      : inv("Tran0003", {{"NO_PARTE", Value("P-100               ")},
                         {"FEC_TRA", Value(*Date::fromYmd(2024, 3, 5))},
                         {"FEC_SYS", Value("20240306")},
                         {"HOR_SYS", Value("10:15:00")},
                         {"CANTIDAD", Value(Number::fromScaled(1250, 2))}}),
        cli("Clie0002", {{"CODIGO", Value("C-1     ")}, {"EMPRESA", Value("ACME")}}) {
    ws.areas = {&inv, &cli};
    ws.current = &inv;
    rt.setWorkspace(&ws);
  }
  std::string run(const char* text) { return describe(Expression::compile(text).eval(rt)); }

  MemoryArea inv, cli;
  MemoryWorkspace ws;
  Runtime rt;
};

TEST_F(Fields, KeyExpressionOverTheCurrentRecord) {
  EXPECT_EQ(run("NO_PARTE+dtos(FEC_TRA)+FEC_SYS+HOR_SYS"), "C:P-100               202403052024030610:15:00");
  EXPECT_EQ(run("no_parte + DTOS(fec_tra)"), "C:P-100               20240305");
}

TEST_F(Fields, FieldsComeBeforeNamedValues) {
  rt.vars().declarePublic("CANTIDAD", Value(99));
  rt.vars().declarePublic("OTRO", Value("memoria"));
  EXPECT_EQ(run("CANTIDAD"), "N:12.50");
  EXPECT_EQ(run("M->CANTIDAD"), "N:99");
  EXPECT_EQ(run("OTRO"), "C:memoria");
  ws.current = nullptr;
  EXPECT_EQ(run("CANTIDAD"), "N:99");
}

TEST_F(Fields, AliasesReachOtherAreas) {
  EXPECT_EQ(run("Clie0002->EMPRESA"), "C:ACME");
  EXPECT_EQ(run("clie0002->(EMPRESA + CODIGO)"), "C:ACMEC-1     ");
  rt.vars().declarePublic("CALICLIE", Value("Clie0002"));
  EXPECT_EQ(run("(CALICLIE)->EMPRESA"), "C:ACME");
  EXPECT_EQ(run("&CALICLIE->CODIGO"), "C:C-1     ");
  EXPECT_EQ(run("FIELD->FEC_SYS"), "C:20240306");
  try {
    run("Clie0002->NOEXISTE");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Campo no existe: Clie0002->NOEXISTE");
  }
}

TEST_F(Fields, AssignmentWritesTheFieldOfTheCurrentArea) {
  run("CANTIDAD := CANTIDAD * 2");
  EXPECT_EQ(describe(inv.field("CANTIDAD")), "N:25.00");
  run("Clie0002->EMPRESA := 'OTRA'");
  EXPECT_EQ(describe(cli.field("EMPRESA")), "C:OTRA");
  EXPECT_FALSE(rt.vars().exists("CANTIDAD"));
  try {
    run("CANTIDAD := 'texto'");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.position(), 1);  // the field refused the value
  }
}

TEST_F(Fields, ExplicitAreaOverridesTheWorkspace) {
  Expression key = Expression::compile("CODIGO + EMPRESA");
  EXPECT_EQ(describe(key.eval(rt, cli)), "C:C-1     ACME");
  EXPECT_EQ(describe(Expression::compile("EVALUA('EMPRESA')").eval(rt, cli)), "C:ACME");
  EXPECT_THROW(key.eval(rt), Error);  // the current area (inv) has no CODIGO
}

TEST_F(Fields, FieldPositionsAreLookedUpOncePerLayout) {
  Expression key = Expression::compile("NO_PARTE + FEC_SYS");
  for (int i = 0; i < 100; ++i) key.eval(rt);
  EXPECT_EQ(inv.lookups, 2);
  // The same work area now holds another table with the fields in another order.
  inv.relayout({{"FEC_SYS", Value("X")}, {"NO_PARTE", Value("Y")}}, 77);
  EXPECT_EQ(describe(key.eval(rt)), "C:YX");
  EXPECT_EQ(inv.lookups, 4);
}

}  // namespace
}  // namespace orv::expr
