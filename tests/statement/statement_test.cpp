// The statement's tables and lists: the regeneration's writes (appended
// once, then rewritten in place, a damaged table replaced whole, nothing
// left open in the journal), the concepts (saved, one month written under
// a fresh lock beside another workstation's edit, zeroed as one posting
// after two questions), the annual lines and the graph series, the rows in
// thousands for report definitions, the routines by name and the print
// choices.
#include <filesystem>
#include <vector>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/annual_statement.h"
#include "statement/logic/chart_scale.h"
#include "statement/logic/concept_plan.h"
#include "statement/logic/print_choices.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/report_rows.h"
#include "statement_fixture.h"
#include "tables/work_area.h"

namespace orv::statement::testing {
namespace {

namespace fs = std::filesystem;
using accounts::clientAccounts;
using expr::Number;
using expr::Value;

// Counts the files ending in ".jnl" anywhere below dir, searching subfolders too; the tests expect
// zero after a regeneration or a zeroing, so that no posting is left open in the journal.
int journalsIn(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() == ".jnl") ++n;
  return n;
}

// A linear search by exact, untrimmed name; the pointer it returns points into rows and is valid
// only while that vector lives unchanged, and it is nullptr when no row matches.
const ConceptRow* findConcept(const std::vector<ConceptRow>& rows, const std::string& name) {
  for (const ConceptRow& r : rows)
    if (r.name == name) return &r;
  return nullptr;
}

class StatementTablesTest : public StatementTest {
 protected:
  // The books every test here starts from: a cash purchase of 10 units of P1 costing 500.00 in
  // January, so each unit averages 50.00, and a cash sale of 2 units for 300.00 on 2 May.
  void SetUp() override {
    addCounterparty(clientAccounts(), "CLA", "CLIENTE A");
    addProduct("P1");
    postPurchase("CE", "C1", "00000000", "P1", "10", "500.00", D(2024, 1, 5));
    postSale("FE", "00000001", "00000000", "P1", "2", "300.00", D(2024, 5, 2));
  }
};

TEST_F(StatementTablesTest, RegenerationAppendsOnceThenRewritesInPlaceAndReplacesADamagedTable) {
  // Nothing has been generated yet, so the first regeneration has no rows it could rewrite and
  // must append them.
  ASSERT_EQ(liveRows(), 0);
  auto first = regenerate(*s, 2024);
  ASSERT_TRUE(first.status) << first.status.toString();
  EXPECT_FALSE(first.inPlace);
  // The five generated concepts, each appended once.
  EXPECT_EQ(liveRows(), 5);
  // Months are zero-based here, so index 4 is May and index 0 is January.
  EXPECT_EQ(storedRow("VENTAS")[4], N("300.00"));
  EXPECT_EQ(storedRow("PAGOS/COMPRAS CONTADO")[0], N("500.00"));

  // Unchanged books write nothing; a new sale rewrites the rows in place.
  auto same = regenerate(*s, 2024);
  ASSERT_TRUE(same.status);
  EXPECT_TRUE(same.inPlace);
  // With unchanged books the computed rows equal the stored ones, so the regeneration writes
  // nothing at all.
  EXPECT_FALSE(same.written);
  postSale("FE", "00000002", "00000000", "P1", "1", "150.00", D(2024, 5, 20));
  auto again = regenerate(*s, 2024);
  ASSERT_TRUE(again.status);
  EXPECT_TRUE(again.inPlace && again.written);
  // Still five records in all: the second sale was rewritten over the existing rows, and nothing
  // was deleted or appended.
  EXPECT_EQ(allRecords(), 5);
  // May's sales are 300.00 plus the new 150.00, which gives 450.00.
  EXPECT_EQ(storedRow("VENTAS")[4], N("450.00"));
  EXPECT_EQ(storedRow("VENTAS CONTADO")[4], N("450.00"));

  // A stray row: the table is replaced whole by the five.
  {
    // A sixth row beside the five gives the table a shape the in-place rewrite does not accept.
    inventory::OpenedTable t(*s, "ORVACPYG", "ORVACPGX", "PyGX", true);
    ASSERT_TRUE(t.isOpen());
    ASSERT_TRUE(t.area().appendBlank());
    t.area().put("CONCEPTO", Value("VENTAS"));
    t.area().put("TIPO", Value("1P"));
    t.area().put("MAY_PG", Value(N("99999.00")));
    ASSERT_TRUE(t.area().commit());
  }
  auto repaired = regenerate(*s, 2024);
  ASSERT_TRUE(repaired.status);
  EXPECT_FALSE(repaired.inPlace);
  EXPECT_EQ(liveRows(), 5);
  // 5 old rows and the stray row are now deleted, and 5 fresh rows are appended, so 11 records
  // remain of which 5 are live.
  EXPECT_EQ(allRecords(), 11);
  EXPECT_EQ(storedRow("VENTAS")[4], N("450.00"));
  EXPECT_EQ(journalsIn(dir()), 0);
}

TEST_F(StatementTablesTest, ConceptsSavedAndOneMonthWrittenBesideAnotherWorkstationsEdit) {
  inventory::OpenedTable plan(*s, "ORVBALAN", "ORVBLNCX", "Blnc", true);
  ASSERT_TRUE(plan.isOpen());
  ASSERT_TRUE(plan.setOrder("Tipo"));
  // A blank name is refused and adds nothing.
  EXPECT_FALSE(GRABACTABAL(*s, plan.area(), 'N', 1, "   "));
  ASSERT_TRUE(GRABACTABAL(*s, plan.area(), 'N', 2, "ALQUILER BODEGA"));
  // The record of the new concept, kept so the grid can return to it after the rename moves
  // nothing.
  const std::uint32_t recno = plan.area().recno();
  ASSERT_TRUE(GRABACTABAL(*s, plan.area(), 'M', 1, "ALQUILER RECIBIDO"));

  // The grid read the row; another workstation then writes April; this one writes March.
  ASSERT_TRUE(plan.area().goTo(recno));
  {
    inventory::OpenedTable other(*s, "ORVBALAN", "ORVBLNCX", "Blnc", true);
    ASSERT_TRUE(writeConceptAmount(*s, other.area(), recno, 4, Column::Statement, N("80.00")));
  }
  // This workstation's buffer still holds the row as it was read before April was written; both
  // months survive below, so only the one field is written, under a fresh lock, not the whole
  // stale row.
  ASSERT_TRUE(writeConceptAmount(*s, plan.area(), recno, 3, Column::CashFlow, N("120.50")));

  auto rows = readConcepts(*s);
  ASSERT_TRUE(rows);
  const ConceptRow* r = findConcept(*rows, "ALQUILER RECIBIDO");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tipo, "I");
  EXPECT_EQ(r->statement[3], N("80.00"));
  EXPECT_EQ(r->cashFlow[2], N("120.50"));
  EXPECT_EQ(r->statement[2], N("0"));
  // The 'M' call renamed the row made by 'N', so the old name is gone.
  EXPECT_EQ(findConcept(*rows, "ALQUILER BODEGA"), nullptr);
  // The plan's incomes list before its expenses.
  bool expenseSeen = false;
  for (const ConceptRow& c : *rows) {
    // Once an expense has been seen, any later income breaks the order.
    if (!isIncome(c.tipo)) expenseSeen = true;
    EXPECT_FALSE(expenseSeen && isIncome(c.tipo)) << c.name;
  }
}

TEST_F(StatementTablesTest, ZeroingAsksTwiceAndClearsEveryAmountAsOnePosting) {
  setConcept("SUELDOS Y SALARIOS", 2, "500.00", "500.00");
  setConcept("APORTES DE SOCIOS", 12, "0", "9000.00");
  auto before = readConcepts(*s);
  ASSERT_TRUE(before);
  // Declining the first or the second question changes nothing.
  for (const std::vector<std::string>& answers : {std::vector<std::string>{"No"}, {"Si", "No"}}) {
    // The scripted interface answers the questions in the order the buttons are queued.
    for (const std::string& b : answers) ui.pushButton(b);
    EXPECT_FALSE(INICIDATPG(*s)) << answers.size();
    auto now = readConcepts(*s);
    ASSERT_TRUE(now);
    // December is index 11; in both refusals the 9000.00 stays.
    EXPECT_EQ(findConcept(*now, "APORTES DE SOCIOS")->cashFlow[11], N("9000.00")) << answers.size();
  }
  ui.pushButton("Si");
  ui.pushButton("Si");
  ASSERT_TRUE(INICIDATPG(*s));
  EXPECT_TRUE(ui.logContains("Proceda sólo si está seguro."));
  auto after = readConcepts(*s);
  ASSERT_TRUE(after);
  // Zeroing clears amounts only; every concept is kept.
  EXPECT_EQ(after->size(), before->size());
  for (const ConceptRow& c : *after)
    for (int m = 0; m < 12; ++m) {
      EXPECT_TRUE(c.statement[static_cast<std::size_t>(m)].isZero()) << c.name;
      EXPECT_TRUE(c.cashFlow[static_cast<std::size_t>(m)].isZero()) << c.name;
    }
  // No journal is left behind, so all the concepts' amounts were cleared in one completed posting.
  EXPECT_EQ(journalsIn(dir()), 0);
}

TEST_F(StatementTablesTest, AnnualLinesTotalsAndGraphSeries) {
  // Nothing but the generated rows at zero and the plan at zero.
  ASSERT_TRUE(GENBASEPYG(*s, 2023));
  auto empty = readAnnualStatement(*s, 2023);
  ASSERT_TRUE(empty);
  int generated = 0;
  for (const auto* list : {&empty->statement, &empty->cashFlow})
    for (const StatementLine& l : *list) {
      // Lines whose code has '1' as its fourth character are counted; across both lists they must
      // number exactly the five generated rows.
      if (l.code[3] == '1') ++generated;
      EXPECT_TRUE(l.total().isZero()) << l.name;
    }
  EXPECT_EQ(generated, 5);
  EXPECT_EQ(empty->statement.back().name, kResultLine);
  EXPECT_EQ(empty->cashFlow.back().name, kCashBalanceLine);

  ASSERT_TRUE(GENBASEPYG(*s));
  // Rent of 100.00 in every month of both columns; interest of 40.00 in May, in the statement
  // only.
  for (int m = 1; m <= 12; ++m) setConcept("ARRENDAMIENTOS", m, "100.00", "100.00");
  setConcept("INGRESOS FINANCIEROS", 5, "40.00", "0");
  auto a = readAnnualStatement(*s, 2024);
  ASSERT_TRUE(a);
  const std::vector<StatementLine>& pg = a->statement;
  // The lines come sorted by code.
  for (std::size_t i = 1; i < pg.size(); ++i) EXPECT_LE(pg[i - 1].code, pg[i].code);
  EXPECT_EQ(pg.front().code, "1IP1");
  EXPECT_EQ(pg.front().name, "VENTAS");
  EXPECT_EQ(pg.back().code, "9OP9");
  EXPECT_STREQ(pg.back().kindText(), "Egreso");
  EXPECT_STREQ(pg.front().kindText(), "Ingreso");
  const StatementLine& result = pg.back();
  // May: sales 300.00, cost 100.00 (2 units at 50.00), rent 100.00, interest 40.00.
  EXPECT_EQ(result.months[4], N("140.00"));
  // Every other month: the rent alone.
  EXPECT_EQ(result.months[6], N("-100.00"));
  EXPECT_EQ(result.months[11], N("-100.00"));
  // The year's result is 140.00 + 11 × (-100.00) = -960.00.
  EXPECT_EQ(result.total(), N("-960.00"));

  const GraphSeries g = graphSeries(pg, Column::Statement);
  // May's incomes are the sale plus the interest, 300.00 + 40.00 = 340.00; its outflows are the
  // cost plus the rent, 100.00 + 100.00 = 200.00.
  EXPECT_EQ(g.incomes[4], N("340.00"));
  EXPECT_EQ(g.outflows[4], N("200.00"));
  for (std::size_t m = 0; m < 12; ++m) EXPECT_EQ(g.results[m], result.months[m]) << m;

  const std::vector<StatementLine>& fc = a->cashFlow;
  const GraphSeries c = graphSeries(fc, Column::CashFlow);
  EXPECT_EQ(fc.back().code, "9OF9");
  EXPECT_EQ(c.incomes[4], N("300.00"));       // the cash sale; the interest has no cash-flow amount
  EXPECT_EQ(c.outflows[0], N("600.00"));      // the cash purchase and the rent
  for (std::size_t m = 0; m < 12; ++m) EXPECT_EQ(c.results[m], fc.back().months[m]) << m;
  EXPECT_EQ(graphTitle(Column::Statement, 2024), "P y G año 2024");
  EXPECT_EQ(graphTitle(Column::CashFlow, 2024), "Flujo de Caja 2024");
}

TEST(ChartScale, FollowsTheDataWithRoundSteps) {
  struct Case {
    double lo, hi;
    double low, high, step;
  };
  // For example, -730..2600 widens to -1000..3000 in steps of 500, which is 8 intervals; an empty
  // range 0..0 still gets an axis of 0..1.
  const Case cases[] = {
      {0, 0, 0, 1, 0.2},
      {0, 1350, 0, 1400, 200},
      {-730, 2600, -1000, 3000, 500},
      {-45000000, -1000, -50000000, 0, 10000000},
      {0, 20000000, 0, 20000000, 5000000},
  };
  for (const Case& c : cases) {
    const AxisScale a = niceScale(c.lo, c.hi);
    EXPECT_DOUBLE_EQ(a.low, c.low) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(a.high, c.high) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(a.step, c.step) << c.lo << ".." << c.hi;
    EXPECT_LE(a.tickCount(), 9);
    // Each axis covers zero as well as the data.
    EXPECT_LE(a.low, std::min(0.0, c.lo));
    EXPECT_GE(a.high, c.hi);
  }
}

TEST_F(StatementTablesTest, RowsInThousandsForReportDefinitions) {
  const std::pair<const char*, const char*> rounding[] = {
      {"1499.99", "1"}, {"1500.00", "2"}, {"-1500.00", "-2"}, {"-1499.99", "-1"}, {"0", "0"}, {"2500000.00", "2500"}};
  for (const auto& [amount, thousands] : rounding) EXPECT_EQ(inThousands(N(amount)), N(thousands)) << amount;

  // January's statement amount rounds to 2 and its cash-flow amount to 1, so each column is
  // checked separately below.
  setConcept("INGRESOS FINANCIEROS", 1, "1500.00", "1499.99");
  inventory::OpenedTable plan(*s, "ORVBALAN", "ORVBLNCX", "Blnc", true);
  ASSERT_TRUE(plan.setOrder("Tipo"));
  tables::WorkArea& a = plan.area();
  // "CRP" is read here from the first row in "Tipo" order.
  ASSERT_TRUE(a.goTop());
  auto crp = SUMMESESPF(a, "CRP", Column::Statement);
  ASSERT_TRUE(crp);
  ASSERT_GE(crp->size(), 4u);
  EXPECT_EQ(crp->front().name, "INI_INGRESOS***");
  EXPECT_EQ(crp->back().name, "FIN_EGRESOS***");
  int markers = 0, incomes = 0;
  bool inIncomes = false;
  for (const ThousandsRow& r : *crp) {
    if (r.name.find("***") != std::string::npos) {
      ++markers;
      // The flag is true only between INI_INGRESOS*** and the next marker row.
      inIncomes = r.name == "INI_INGRESOS***";
      EXPECT_TRUE(r.tipo.empty());
      continue;
    }
    if (inIncomes) {
      ++incomes;
      EXPECT_EQ(r.tipo, "I");
    }
    // Names are trimmed before comparing, since stored names may carry trailing padding.
    if (datastore::trimRight(r.name) == "INGRESOS FINANCIEROS") {
      EXPECT_EQ(r.values[0], N("2"));
    }
  }
  // Four markers: the start and end of the incomes and the start and end of the expenses.
  EXPECT_EQ(markers, 4);
  EXPECT_EQ(incomes, 6);
  auto fc = SUMMESESPF(a, "CRP", Column::CashFlow);
  ASSERT_TRUE(fc);
  for (const ThousandsRow& r : *fc) {
    if (datastore::trimRight(r.name) == "INGRESOS FINANCIEROS") {
      EXPECT_EQ(r.values[0], N("1"));
    }
  }
  EXPECT_EQ(a.recno(), 1u);  // the pointer stays where it was

  // "ENC": from the current row to the end; another mode: nothing.
  ASSERT_TRUE(a.goBottom());
  auto enc = SUMMESESPF(a, "ENC", Column::Statement);
  ASSERT_TRUE(enc);
  // From the last row, "ENC" yields only that row.
  EXPECT_EQ(enc->size(), 1u);
  auto none = SUMMESESPF(a, "XYZ", Column::Statement);
  ASSERT_TRUE(none);
  // An unknown mode succeeds with no rows at all.
  EXPECT_TRUE(none->empty());
}

TEST_F(StatementTablesTest, RoutinesByNameAndThePrintChoices) {
  setConcept("HONORARIOS", 5, "250.00", "200.00");
  // Any day in May selects that month; the checks below show 17 values in this order.
  const Value month = rt.call("ACTSAYSPYG", {Value(D(2024, 5, 9))});
  ASSERT_TRUE(month.isArray());
  const expr::Array& m = *month.array();
  ASSERT_EQ(m.size(), 17u);
  EXPECT_EQ(m[0].number(), N("300.00"));   // sales
  EXPECT_EQ(m[1].number(), N("100.00"));   // cost
  // Subtotal: sales 300.00 minus cost 100.00 (2 units at 50.00).
  EXPECT_EQ(m[5].number(), N("200.00"));   // subtotal PyG
  EXPECT_EQ(m[9].number(), N("250.00"));   // concept expenses PyG
  // Result: the subtotal of 200.00 minus the HONORARIOS concept of 250.00 gives -50.00.
  EXPECT_EQ(m[15].number(), N("-50.00"));  // result PyG
  EXPECT_EQ(m[16].number(), N("100.00"));  // result cash flow: 300 - 200

  ASSERT_TRUE(rt.call("GENBASEPYG", {}).logical());
  const Value lines = rt.call("LINEASPYG", {Value(1)});
  ASSERT_TRUE(lines.isArray());
  const Value series = rt.call("PONESERIE1", {lines});
  // Each line is an array whose name comes first and whose months begin at index 3, so May is 3 +
  // 4 and index 15 holds the year's total.
  const expr::Array& last = *lines.array()->back().array();
  EXPECT_EQ(last[0].text(), kResultLine);
  EXPECT_EQ((*(*series.array())[2].array())[4].number(), last[3 + 4].number());
  // The year's total is -50.00, since only May has statement amounts.
  EXPECT_EQ(last[15].number(), N("-50.00"));  // the year's total

  // The print dialogs' choices reach the action run by name.
  std::string ran;
  Value seen;
  rt.functions().add("CENTROIMPR", [&](expr::Runtime& r, std::vector<Value>& a) {
    ran = a[0].text();
    seen = r.vars().get(kChoicesVariable);
    return Value(true);
  });
  ASSERT_TRUE(rt.call("IMPREPYG1", {Value("MARZO"), Value(2), Value(3)}).logical());
  EXPECT_EQ(ran, kMonthlyAction);
  ASSERT_EQ(seen.array()->size(), 4u);
  EXPECT_EQ((*seen.array())[0].text(), "MARZO");
  EXPECT_EQ((*seen.array())[2].number(), N("3"));
  // The fourth choice is false before any cancellation.
  EXPECT_FALSE((*seen.array())[3].logical());
  ASSERT_TRUE(rt.call("IMPREPYG2", {Value(2)}).logical());
  EXPECT_EQ(ran, kAnnualAction);
  EXPECT_EQ((*seen.array())[0].number(), N("2"));
  // Cancelling keeps the last choices and only marks them cancelled.
  cancelPrint(*s);
  EXPECT_TRUE(storedChoices(*s).cancelled);
  EXPECT_EQ(storedChoices(*s).first.number(), N("2"));

  // GENGRAFIC: the report runs with its layout values afresh and its body named after it.
  std::string script;
  // NROW is set to 12 beforehand; the expected 0 shows that GENGRAFIC resets it.
  rt.vars().set("NROW", Value(12));
  rt.functions().add("EJECUTAR", [&](expr::Runtime& r, std::vector<Value>& a) {
    script = a[0].text() + "|" + r.vars().get("CCUERPO").text() + "|" + r.vars().get("NROW").number().toString() +
             "|" + r.vars().get("PAGE").number().toString();
    return Value(true);
  });
  EXPECT_TRUE(rt.call("GENGRAFIC", {Value("GRAFVENT.RPO")}).logical());
  EXPECT_EQ(script, "GRAFVENT.RPO|GRAFVEc.rpo|0|1");
}

}  // namespace
}  // namespace orv::statement::testing
