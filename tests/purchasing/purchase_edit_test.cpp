// Correcting a posted purchase: a cost changed and credit to cash leave
// stock, average costs, payables and running balances as a full
// recomputation gives them; an unchanged purchase registered again changes
// no figure; the old lines and movement are the purchase's own, found by
// its supplier (another supplier's invoice with the same number stays);
// the combined discount is set on loading; the supplier prices follow the
// corrected lines (a line deleted, the supplier changed); the detail of a
// purchase.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/stock_recompute.h"
#include "purchase_fixture.h"
#include "purchasing/logic/purchase_detail.h"
#include "purchasing/logic/purchase_edit.h"
#include "purchasing/logic/purchase_edit_functions.h"
#include "purchasing/logic/purchase_functions.h"
#include "tables/work_area.h"

namespace orv::purchasing::testing {
namespace {

using expr::Value;

class PurchaseEditTest : public PurchaseTest {
 protected:
  void SetUp() override {
    registerPurchaseEditFunctions(*s);
    addSupplier("PRV001", "ACEROS DEL NORTE", 30);
    addSupplier("PRV002", "TORNILLERIA CENTRAL", 15);
    addClassProduct("P1", "TORNILLO", "A", "16");
    addClassProduct("P2", "TUERCA", "B", "8");
  }

  void post(const std::string& number, const std::string& supplier, expr::Date date, bool credit,
            const std::vector<std::pair<const char*, const char*>>& lines, const char* d1 = "0",
            const char* d2 = "0") {
    openPurchase();
    header(number, supplier, date, credit, d1, d2);
    for (const auto& [product, cost] : lines) line(product, "10", cost);
    ASSERT_TRUE(invoice->GRABACMP().posted) << (ui.log().empty() ? "" : ui.log().back());
  }

  std::uint32_t headerRecno(const std::string& number, const std::string& supplier) {
    inventory::OpenedTable t(*s, "ORVTRCMP", "ORVTRCMX", "RdCm", true);
    t.setOrder("CodiTNum");
    auto hit = t.area().seek(Value(accounts::codeKey(supplier) + datastore::padRight(number, 8)));
    return hit && *hit ? t.area().recno() : 0;
  }

  PurchaseEdit& openEdit(const std::string& number, const std::string& supplier) {
    setScreenPurchase(*s, nullptr);
    invoice.reset();
    edit.reset();
    edit = PurchaseEdit::open(*s, headerRecno(number, supplier), true);
    EXPECT_TRUE(edit) << (ui.log().empty() ? "" : ui.log().back());
    return *edit;
  }

  std::string books() {
    std::ostringstream out;
    for (const char* p : {"P1", "P2"}) {
      const inventory::StockRow r = rowOf(p);
      out << p << " q" << r.qsaldo.format(2) << " v" << r.vacentra.format(2) << '/' << r.vsaldo.format(2) << " c"
          << r.cstPromd.format(6) << " u" << r.csUltCmp.format(2) << '\n';
    }
    std::vector<Header> hs = headers();
    std::sort(hs.begin(), hs.end(),
              [](const Header& a, const Header& b) { return a.proveed + a.numero < b.proveed + b.numero; });
    for (const Header& h : hs)
      out << "H " << h.proveed << ' ' << h.numero << ' ' << h.tipo << ' ' << h.total.format(2) << ' '
          << h.iva.format(2) << '\n';
    for (const char* code : {"PRV001", "PRV002"}) {
      for (const Payable& p : payables(code))
        out << "M " << code << ' ' << p.tip << ' ' << p.numero << ' ' << p.monto.format(2) << ' '
            << p.sldAcum.format(2) << '\n';
      const Balance b = balance(code);
      out << "A " << code << ' ' << b.credito.format(2) << ' ' << b.saldo.format(2) << '\n';
    }
    return out.str();
  }

  void expectRecomputationChangesNothing() {
    const std::string before = books();
    ws.closeAll();
    const inventory::RecomputeOutcome r = inventory::recomputeStock(*s);
    ASSERT_TRUE(r.status) << r.status.toString();
    EXPECT_EQ(r.rowsWritten, 0);
    EXPECT_EQ(r.transactionsRewritten, 0);
    ASSERT_TRUE(accounts::ACTUSALDOS(*s, accounts::supplierAccounts()));
    EXPECT_EQ(books(), before);
  }

  std::unique_ptr<PurchaseEdit> edit;
};

TEST_F(PurchaseEditTest, LoadsWithTheCombinedDiscount) {
  // Discounts 10, 5 and 0: a stored line of 85.50 for 1 unit loads at 100.00.
  openPurchase();
  header("A-1", "PRV001", D(2024, 3, 1), true, "10", "5");
  line("P1", "1", "100.00");
  ASSERT_TRUE(invoice->GRABACMP().posted);
  PurchaseEdit& e = openEdit("A-1", "PRV001");
  EXPECT_EQ(num("NDESCNET"), N("14.5"));
  const auto lines = e.invoice().buffer().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].preciUni, N("100.00"));
  EXPECT_EQ(lines[0].costoTot, N("100.00"));
  EXPECT_EQ(txt("MTIPOORIG"), "CC");
  EXPECT_EQ(num("NSUMFAC"), N("99.18"));
}

TEST_F(PurchaseEditTest, CorrectionsLeaveTheBooksAsARecomputationDoes) {
  post("F-100", "PRV001", D(2024, 3, 1), true, {{"P1", "10.00"}, {"P2", "4.00"}}, "10");
  post("F-100", "PRV002", D(2024, 3, 2), true, {{"P1", "12.00"}});  // the same number, another supplier
  post("F-200", "PRV001", D(2024, 3, 3), true, {{"P2", "5.00"}});
  expectRecomputationChangesNothing();
  const std::string other = [&] {
    std::string out;
    for (const Payable& p : payables("PRV002")) out += p.numero + " " + p.monto.format(2) + "\n";
    return out;
  }();

  SCOPED_TRACE("costo cambiado");
  {
    PurchaseEdit& e = openEdit("F-100", "PRV001");
    auto lines = e.invoice().buffer().lines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(e.invoice().entry().beginModify(lines[0].recno));
    setVar("MPRECI_UNI", Value(N("11.00")));
    ASSERT_TRUE(e.invoice().entry().save().saved);
    const PurchaseEditOutcome r = e.GRABACMPMOD();
    ASSERT_TRUE(r.posted) << (ui.log().empty() ? "" : ui.log().back());
  }
  // 10 × 11.00 less 10 % = 99.00 with PRV001, 120.00 with PRV002.
  EXPECT_EQ(rowOf("P1").vsaldo, N("219.00"));
  EXPECT_EQ(rowOf("P1").qsaldo, N("20"));
  std::string now;
  for (const Payable& p : payables("PRV002")) now += p.numero + " " + p.monto.format(2) + "\n";
  EXPECT_EQ(now, other);
  EXPECT_EQ(payables("PRV001").size(), 2u);
  expectRecomputationChangesNothing();

  SCOPED_TRACE("de crédito a contado");
  openEdit("F-100", "PRV001").invoice().paymentChosen(kCashLabel);
  ASSERT_TRUE(edit->GRABACMPMOD().posted);
  EXPECT_EQ(payables("PRV001").size(), 1u);
  EXPECT_EQ(balance("PRV001").credito, N("54.00"));  // F-200: 50 + 8 % VAT
  expectRecomputationChangesNothing();

  SCOPED_TRACE("sin cambios");
  const std::string before = books();
  openEdit("F-100", "PRV001");
  ASSERT_TRUE(edit->GRABACMPMOD().posted);
  EXPECT_EQ(books(), before);
  openEdit("F-100", "PRV002");
  ASSERT_TRUE(edit->GRABACMPMOD().posted);
  EXPECT_EQ(books(), before);
}

TEST_F(PurchaseEditTest, SupplierPricesFollowTheCorrectedLines) {
  post("F-0", "PRV001", D(2024, 3, 1), true, {{"P2", "4.00"}});
  post("F-1", "PRV001", D(2024, 3, 2), true, {{"P1", "10.00"}, {"P2", "5.00"}});
  auto priceRows = [&] {
    std::string out;
    for (const SupplierPrice& p : prices())
      out += p.provCli + ' ' + p.noParte + ' ' + p.tip + ' ' + p.numero + ' ' + p.costoUni.format(2) + '\n';
    return out;
  };
  ASSERT_EQ(priceRows(), "PRV001 P1 CC F-1 10.00\nPRV001 P2 CC F-1 5.00\n");

  SCOPED_TRACE("línea eliminada: el precio vuelve a la compra anterior");
  {
    PurchaseEdit& e = openEdit("F-1", "PRV001");
    auto lines = e.invoice().buffer().lines();
    ASSERT_EQ(lines.size(), 2u);
    ui.pushButton("Si");
    ASSERT_TRUE(e.invoice().entry().remove(lines[1].recno).removed);
    ASSERT_TRUE(e.GRABACMPMOD().posted);
  }
  EXPECT_EQ(priceRows(), "PRV001 P1 CC F-1 10.00\nPRV001 P2 CC F-0 4.00\n");

  SCOPED_TRACE("otro proveedor: el suyo recibe el precio, el anterior lo pierde");
  {
    PurchaseEdit& e = openEdit("F-1", "PRV001");
    setVar("MCODIGO", Value(std::string("PRV002")));
    ASSERT_TRUE(e.invoice().BUSCACLAVE());
    ASSERT_TRUE(e.GRABACMPMOD().posted);
  }
  EXPECT_EQ(priceRows(), "PRV001 P2 CC F-0 4.00\nPRV002 P1 CC F-1 10.00\n");
  expectRecomputationChangesNothing();
}

TEST_F(PurchaseEditTest, DetailOfACashPurchase) {
  post("C-7", "PRV001", D(2024, 3, 1), false, {{"P1", "10.00"}}, "10");
  auto d = PurchaseDetail::open(*s, headerRecno("C-7", "PRV001"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->termLabel(), kCashLabel);
  EXPECT_EQ(d->title(), "Factura de Compra  CEC-7");
  EXPECT_EQ(d->totals().gross, N("100.00"));
  EXPECT_EQ(d->totals().discount, N("10.00"));
  EXPECT_EQ(d->totals().net, N("90.00"));
  EXPECT_EQ(d->totals().vat, N("14.40"));
  EXPECT_EQ(d->totals().total, N("104.40"));
  EXPECT_EQ(d->buffer().count(), 1);
  EXPECT_EQ(d->value("NSUMFAC").number(), N("104.40"));
}

TEST_F(PurchaseEditTest, ScriptCorrectsAPurchase) {
  post("S-1", "PRV001", D(2024, 3, 1), true, {{"P1", "10.00"}});
  setScreenPurchase(*s, nullptr);
  invoice.reset();
  EXPECT_TRUE(rt.call("ABRECMPMOD", {Value(std::string("S-1")), Value(std::string("PRV001"))}).logical());
  EXPECT_TRUE(rt.call("MODIFITEM", {}).logical());
  setVar("MCANTIDAD", Value(N("20")));
  EXPECT_TRUE(rt.call("GRABAITEM", {Value(true)}).logical());
  EXPECT_TRUE(rt.call("GRABACMPMOD", {}).logical());
  EXPECT_EQ(rowOf("P1").qsaldo, N("20"));
  expectRecomputationChangesNothing();
}

}  // namespace
}  // namespace orv::purchasing::testing
