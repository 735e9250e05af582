// After a mix of every document (a purchase, an entry, an exit, a sale, a
// transfer, adjustments of quantity and of value alone), the stock
// recomputation changes nothing and the company check finds no difference.
#include <gtest/gtest.h>

#include "accounts/logic/account_kind.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/stock_check.h"
#include "inventory/logic/stock_document.h"
#include "inventory/logic/stock_recompute.h"
#include "inventory/logic/inventory_tables.h"
#include "purchase_fixture.h"

namespace orv::purchasing::testing {
namespace {

using expr::Value;
using inventory::DocumentKind;
using inventory::StockDocument;

class MixTest : public PurchaseTest {
 protected:
  void SetUp() override {
    addSupplier("PRV001", "DISTRIBUIDORA ANDINA", 30);
    addClassProduct("P1", "TORNILLO", "A", "16");
    addClassProduct("P2", "TUERCA", "B", "8");
  }
  // A document of `kind` dated `day` of May 2024 with lines {product, quantity, cost or nullptr}.
  void document(DocumentKind kind, int day, std::vector<std::tuple<const char*, const char*, const char*>> lines,
                const char* from = "1", const char* to = "3") {
    auto doc = StockDocument::open(*s, kind, true);
    ASSERT_TRUE(doc);
    setVar("MEMISION", Value(D(2024, 5, day)));
    ASSERT_TRUE(doc->dateLeft());
    if (doc->hasPartyField()) {
      setVar("MCODIGO", Value(std::string("PRV001")));
      ASSERT_TRUE(doc->partyLeft());
    } else {
      setVar("MBODSAL", Value(std::string(from)));
      setVar("MBODENT", Value(std::string(to)));
      setVar("MBOD", Value(std::string(from)));
      ASSERT_TRUE(doc->warehousesLeft());
    }
    for (const auto& [product, quantity, cost] : lines) {
      doc->entry().beginNew();
      setVar("MNO_PARTE", Value(std::string(product)));
      ASSERT_TRUE(doc->productLeft());
      setVar("MCANTIDAD", Value(N(quantity)));
      if (cost) setVar("MPRECI_UNI", Value(N(cost)));
      ASSERT_TRUE(doc->entry().save().saved) << ui.log().back();
    }
    ASSERT_TRUE(doc->post(false).posted);
  }
};

TEST_F(MixTest, RecomputationChangesNothingAfterEveryKindOfDocument) {
  openPurchase();
  header("F-77", "PRV001", D(2024, 5, 1), true);
  line("P1", "10", "10.00");
  line("P2", "4", "25.00", "2");
  ASSERT_TRUE(invoice->GRABACMP().posted);
  invoice.reset();
  document(DocumentKind::Entry, 2, {{"P1", "5", "10.00"}});
  document(DocumentKind::Exit, 3, {{"P1", "3", nullptr}});  // at the average cost
  setClock(2024, 6, 1, 10, 0, 0);
  post({{"FC", "P1", "2", "", "1", D(2024, 5, 4)}});      // a sale, at the average as its posting does
  document(DocumentKind::Transfer, 5, {{"P1", "4", nullptr}});
  document(DocumentKind::Transfer, 6, {{"P2", "1", nullptr}}, "2", "1");
  document(DocumentKind::Adjustment, 7, {{"P2", "-1", nullptr}}, "2");
  document(DocumentKind::Adjustment, 8, {{"P1", "0", "10.00"}}, "3");  // value alone

  const inventory::StockRow p1 = rowOf("P1");
  EXPECT_EQ(p1.qsaldo, N("10"));
  EXPECT_EQ(p1.vsaldo, N("110.00"));
  EXPECT_EQ(p1.cstPromd, N("11.00"));
  EXPECT_EQ(p1.bod[0], N("6"));
  EXPECT_EQ(p1.bod[2], N("4"));
  const inventory::StockRow p2 = rowOf("P2");
  EXPECT_EQ(p2.qsaldo, N("3"));
  EXPECT_EQ(p2.vsaldo, N("75.00"));
  EXPECT_EQ(p2.bod[0], N("1"));
  EXPECT_EQ(p2.bod[1], N("2"));
  {
    inventory::StockTables t(*s, true);
    const inventory::StockCheckReport check = inventory::checkStock(t.transactions(), t.accumulations());
    EXPECT_TRUE(check.ok()) << (check.differences.empty() ? check.status.toString() : check.differences[0]);
  }
  const std::string before = snapshot();
  const inventory::RecomputeOutcome r = inventory::recomputeStock(*s);
  ASSERT_TRUE(r.status) << r.status.toString();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace orv::purchasing::testing
