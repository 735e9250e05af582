// The report selection: IMPFAC's range and condition over a small table
// (each operator, numbers, dates, logicals, "$", values holding quotes and
// operators), the filter title, and "Condición no se cumple".
#include <gtest/gtest.h>

#include "report_books.h"
#include "reports/logic/report_selection.h"
#include "tables/work_area.h"

namespace orv::reports::testing {
namespace {

using expr::Value;

class Selection : public ReportsTest {
 protected:
  Selection() {
    rt.vars().set("CPATH", Value((dir_ / "muestra.dbf").string()));
    rt.vars().set("CIDX", Value((dir_ / "muestra.cdx").string()));
    rt.evaluate("DBCREATE(CPATH, {{'CODIGO', 'C', 8, 0}, {'NOMBRE', 'C', 30, 0}, {'VALOR', 'N', 10, 2}, "
                "{'FECHA', 'D', 8, 0}, {'ACTIVO', 'L', 1, 0}})");
    rt.evaluate("DBUSEAREA(.T., , CPATH, 'MUESTRA')");
    add("A01", "ACME \"LTDA\"", "100", D(2024, 1, 10), true);
    add("A02", "BETA Y CIA", "250.50", D(2024, 2, 15), false);
    add("B01", "O'BRIEN + SONS", "75", D(2024, 3, 1), true);
    add("B02", "GAMMA", "0", expr::Date(), false);
    rt.evaluate("ORDCREATE(CIDX, 'Codigo', 'CODIGO'), ORDSETFOCUS('Codigo')");
    writeScript("CUERPO.RPO", "DBEVAL({|| AADD(AVISTOS, ALLTRIM(CODIGO))})\r\n");
    rt.vars().set("MPREVW", Value(true));
  }

  void add(const char* code, const char* name, const char* value, expr::Date date, bool active) {
    tables::WorkArea* a = ws.find("MUESTRA");
    ASSERT_TRUE(a->appendBlank().isOk());
    a->put("CODIGO", Value(code));
    a->put("NOMBRE", Value(name));
    a->put("VALOR", Value(N(value)));
    a->put("FECHA", Value(date));
    a->put("ACTIVO", Value(active));
    ASSERT_TRUE(a->commit().isOk());
  }

  // IMPFAC with the values; the codes the body saw ("-" when it did not run).
  std::string selected(const SelectionValues& v) {
    rt.vars().set("AVISTOS", Value::array({}));
    rt.vars().set("APARAM", parameterList(v));
    ws.select("MUESTRA");
    ui.clearLog();
    const bool ran = rt.evaluate("IMPFAC(APARAM, 'CUERPO.RPO')").logical();
    std::string out;
    for (const Value& c : *rt.vars().get("AVISTOS").array()) out += (out.empty() ? "" : ",") + c.text();
    return ran ? out : "-" + out;
  }
};

SelectionValues condition(const char* field, const char* op1, const char* v1, const char* op2 = "",
                          const char* v2 = "") {
  SelectionValues v;
  v.field = field;
  v.op1 = op1;
  v.value1 = v1;
  v.op2 = op2;
  v.value2 = v2;
  return v;
}

TEST_F(Selection, RangeAndEachOperator) {
  struct Case {
    SelectionValues values;
    const char* expected;
  };
  SelectionValues range;
  range.first = "A01";
  range.last = "A02";
  SelectionValues prefix;
  prefix.first = "B";
  prefix.last = "B";
  const std::vector<Case> cases = {
      {SelectionValues{}, "A01,A02,B01,B02"},
      {range, "A01,A02"},
      {prefix, "B01,B02"},
      {condition("VALOR", "=", "100"), "A01"},
      {condition("VALOR", "==", "250.5"), "A02"},
      {condition("VALOR", ">", "75"), "A01,A02"},
      {condition("VALOR", ">=", "75", "<=", "100"), "A01,B01"},
      {condition("VALOR", "<", "100"), "B01,B02"},
      {condition("VALOR", "<>", "0", "<", "1"), "A01,A02,B01"},  // "<>" takes no second value
      {condition("FECHA", ">=", "01-02-2024", "<=", "29-02-2024"), "A02"},
      {condition("ACTIVO", "=", "T"), "A01,B01"},
      {condition("ACTIVO", "=", ".F."), "A02,B02"},
      {condition("ACTIVO", "=", "SI"), "A02,B02"},  // anything but T / .T. is false
      {condition("NOMBRE", "$", "y cia"), "A02"},
      {condition("NOMBRE", "=", "ACME \"LTDA\""), "A01"},
      {condition("NOMBRE", "=", "O'BRIEN + SONS"), "B01"},
      {condition("NOMBRE", "=", "GA"), "B02"},  // "=" compares the typed length
      {condition("NOMBRE", "==", "GA"), "-"},
      {condition("NOMBRE", ">=", "C", "<", "O"), "B02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.field + c.values.op1 + c.values.value1 + " " + c.values.first);
    EXPECT_EQ(selected(c.values), c.expected);
  }
}

// A typed value is a value: quotes and operators in it never become code.
TEST_F(Selection, ValuesAreNeverEvaluated) {
  EXPECT_EQ(selected(condition("NOMBRE", "=", "X\" .OR. .T. .OR. \"X")), "-");
  EXPECT_TRUE(ui.logContains("Condición no se cumple"));
  EXPECT_EQ(selected(condition("NOMBRE", "$", "') .OR. (.T.")), "-");
  EXPECT_EQ(selected(condition("VALOR", "=", "1 .OR. .T.")), "-");
  EXPECT_TRUE(ui.logContains("no es un número"));
  EXPECT_EQ(selected(condition("FECHA", "=", "mañana")), "-");
  EXPECT_TRUE(ui.logContains("no es una fecha"));
  // The area is as it was: no filter left behind.
  EXPECT_EQ(ws.find("MUESTRA")->filterText(), "");
}

TEST_F(Selection, NothingPassesAndTheTitleOfTheFilter) {
  EXPECT_EQ(selected(condition("VALOR", ">", "1000")), "-");
  EXPECT_TRUE(ui.logContains("message|Atención.....|Condición no se cumple"));
  EXPECT_TRUE(screens->previews().empty());  // no print job for an empty selection

  SelectionValues v = condition("VALOR", ">=", "75", "<=", "100");
  v.start = D(2024, 1, 1);
  v.end = D(2024, 3, 31);
  EXPECT_EQ(filterTitle(v), "Filtro: Desde VALOR>=75 Hasta VALOR<=100 - Período del 01-01-2024  al  31-03-2024");
  EXPECT_EQ(filterTitle(condition("NOMBRE", "$", "Y CIA", "<=", "Z")), "Filtro: Desde NOMBRE$Y CIA");
  EXPECT_EQ(filterTitle(SelectionValues{}), "");
  Value list = rt.evaluate("ACTLZPARAM('A', 'B', 'VALOR', '>=', '75', '<=', '100', CTOD('01-01-2024'), "
                           "CTOD('31-03-2024'), 'I')");
  ASSERT_EQ(list.array()->size(), 10u);
  EXPECT_EQ((*list.array())[9].text(), "I");
  EXPECT_EQ(rt.vars().get("CTITFILTRO").text(),
            "Filtro: Desde VALOR>=75 Hasta VALOR<=100 - Período del 01-01-2024  al  31-03-2024");
  EXPECT_EQ(rt.vars().get("CCAMPFILT").text(), "VALOR");
  EXPECT_EQ(selectionFromParameters(list).destination, 'I');
}

// PANTAINF1 keeps the last run's values in AMPREIMP; a filter the script
// set before still holds during IMPFAC and is back afterwards.
TEST_F(Selection, DialogValuesAndTheScriptsOwnFilter) {
  ws.select("MUESTRA");
  rt.evaluate("DBSETFILTER(, 'ACTIVO')");
  rt.vars().set("AVISTOS", Value::array({}));
  rt.vars().set("CCUERPO", Value("CUERPO.RPO"));
  screens->pushSelection(condition("VALOR", ">", "80"));
  EXPECT_TRUE(rt.evaluate("PANTAINF1({'Código'}, {'VALOR', 'NOMBRE'}, {'Valor', 'Nombre'}, 'Muestra')").logical());
  ASSERT_EQ(rt.vars().get("AVISTOS").array()->size(), 1u);  // A01: active and above 80
  EXPECT_EQ(ws.find("MUESTRA")->filterText(), "ACTIVO");
  const Value amp = rt.vars().get("AMPREIMP");
  EXPECT_EQ((*amp.array())[2].text(), "VALOR");
  EXPECT_EQ((*amp.array())[10].text(), "Muestra");
}

}  // namespace
}  // namespace orv::reports::testing
