// The sales screen's lines in the buffer: the header synchronisation (date,
// payment term, header discount), a line saved before the number changed,
// a modified line moved to another VAT class, and the routines by name as
// a script calls them.
#include <gtest/gtest.h>

#include "datastore/logic/text_util.h"
#include "sales/logic/sales_functions.h"
#include "sales_fixture.h"
#include "tables/work_area.h"

namespace orv::sales::testing {
namespace {

using expr::Value;

class LinesTest : public SalesTest {
 protected:
  void SetUp() override {
    addClient("CLI001", "FERRETERIA EL TORNILLO", 30, "A");
    addPricedProduct("P1", "TORNILLO", "A", "16", "100.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "50.00");
    stockUp("P1", "10", "600.00");
    stockUp("P2", "10", "200.00");
    openInvoice();
    header("CLI001", D(2024, 3, 15), true);
  }
};

TEST_F(LinesTest, HeaderChangesReachEveryLine) {
  line("P1", "1");
  line("P2", "1");
  line("P1", "2");
  setVar("MEMISION", Value(D(2024, 3, 20)));
  ASSERT_TRUE(invoice->dateLeft());
  invoice->paymentChosen(kCashLabel);
  setVar("MDSCTO", Value(N("12.5")));
  invoice->discountLeft();
  const auto lines = invoice->buffer().lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const inventory::BufferLine& l : lines) {
    EXPECT_EQ(l.fecTra, D(2024, 3, 20));
    EXPECT_EQ(l.tipo, "FE");
    EXPECT_EQ(l.dscto, N("12.5"));
    EXPECT_EQ(datastore::trimRight(l.provCli), "CLI001");
    EXPECT_EQ(l.numero, "00000001");  // the number is not synchronised
  }
  EXPECT_TRUE(num("MDIAS").isZero());
  EXPECT_EQ(rt.vars().get("MVENCE").date(), D(2024, 3, 20));
  // 100 + 50 + 200 less 12.5 %.
  EXPECT_EQ(num("NTOTDSC"), N("43.75"));
}

TEST_F(LinesTest, LineSavedBeforeTheNumberChangedIsPosted) {
  line("P1", "1");
  setVar("MNUMERO", Value(std::string("00000555")));
  ASSERT_TRUE(invoice->CHECKNUMFAC());
  line("P2", "1");
  const auto lines = invoice->buffer().lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].numero, lines[1].numero);
  const PostOutcome r = invoice->GRABAVTA(false);
  ASSERT_TRUE(r.posted);
  EXPECT_EQ(r.numero, "00000001");  // a number typed for an invoice is replaced by the sequence
  EXPECT_EQ(transactionsOf("P1").back().numero, "00000001");
  EXPECT_EQ(transactionsOf("P2").back().numero, "00000001");
  EXPECT_EQ(headers()[0].total, N("170.00"));  // 100 + 16 + 50 + 4: the header carries both lines
  EXPECT_EQ(rowOf("P1").qsaldo, N("9"));
  EXPECT_EQ(rowOf("P2").qsaldo, N("9"));
}

TEST_F(LinesTest, ModifiedLineMovedToAnotherClass) {
  const std::uint32_t first = line("P1", "2");  // 200.00 in class A
  line("P1", "1");
  invoice->entry().cancel();
  ASSERT_TRUE(invoice->entry().beginModify(first));
  EXPECT_EQ(num("MCANTIDAD"), N("2"));
  setVar("MNO_PARTE", Value(std::string("P2")));
  ASSERT_TRUE(invoice->productLeft());  // another product: its class, rate and price
  EXPECT_EQ(txt("MCIVA"), "B");
  setVar("MCANTIDAD", Value(N("3")));
  ASSERT_TRUE(invoice->entry().save().saved);
  EXPECT_EQ(num("MIBASE_A"), N("100"));
  EXPECT_EQ(num("MIBASE_B"), N("150"));
  ASSERT_TRUE(invoice->GRABAVTA(false).posted);
  const Header h = headers()[0];
  EXPECT_EQ(h.ibase[0], N("100"));
  EXPECT_EQ(h.tiva[0], N("16"));
  EXPECT_EQ(h.ibase[1], N("150"));
  EXPECT_EQ(h.tiva[1], N("12"));
  EXPECT_EQ(h.iva, N("28.00"));
}

TEST_F(LinesTest, DeletedLineLeavesTheTotals) {
  line("P1", "1");
  const std::uint32_t second = line("P2", "2");
  invoice->entry().cancel();
  ui.pushButton("Si");
  ASSERT_TRUE(invoice->entry().remove(second).removed);
  EXPECT_EQ(num("NTOTFAC"), N("100.00"));
  EXPECT_TRUE(num("MIBASE_B").isZero());
  EXPECT_EQ(num("NSUMFAC"), N("116.00"));
}

TEST_F(LinesTest, ScriptPostsThroughTheRoutinesByName) {
  // The screen is gone; a script fills its own invoice.
  setScreenInvoice(*s, nullptr);
  invoice.reset();
  auto call = [&](const char* name, std::vector<Value> args = {}) { return rt.call(name, args); };
  EXPECT_TRUE(call("INICIVTA").logical());
  setVar("MEMISION", Value(D(2024, 5, 2)));
  setVar("MCODIGO", Value(std::string("CLI001")));
  EXPECT_TRUE(call("CLIENTEV").logical());
  EXPECT_EQ(rt.vars().get("MVENCE").date(), D(2024, 6, 1));
  setVar("MNO_PARTE", Value(std::string("P1")));
  EXPECT_TRUE(call("PRODUCTOV").logical());
  setVar("MCANTIDAD", Value(N("2")));
  EXPECT_TRUE(call("GRABAITEMV").logical());
  setVar("MNO_PARTE", Value(std::string("P2")));
  EXPECT_TRUE(call("PRODUCTOV").logical());
  setVar("MCANTIDAD", Value(N("1")));
  setVar("MDSCTITEM", Value(N("10")));
  EXPECT_TRUE(call("GRABAITEMV").logical());
  EXPECT_EQ(num("NSUMFAC"), N("280.60"));  // 200 + 32 + 45 + 3.60
  EXPECT_TRUE(call("GRABAVTA").logical());
  const Header h = headers().back();
  EXPECT_EQ(h.tipo, "FC");
  EXPECT_EQ(h.total, N("280.60"));
  ASSERT_EQ(receivables("CLI001").size(), 1u);
  EXPECT_EQ(rowOf("P2").qsaldo, N("9"));
  // An unknown product is refused headless (no picker), the line is not saved.
  setVar("MNO_PARTE", Value(std::string("NO-EXISTE")));
  EXPECT_FALSE(call("PRODUCTOV").logical());
  setVar("MCANTIDAD", Value(N("1")));
  EXPECT_FALSE(call("GRABAITEMV").logical());
}

}  // namespace
}  // namespace orv::sales::testing
