// The purchase detail printed through its print action ("13002") with the
// shipped layout, headless, to PDF: the supplier, the lines with their unit
// cost, the discounts and the totals.
#include <gtest/gtest.h>

#include "datastore/logic/script_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "numbering/logic/amount_words.h"
#include "purchase_fixture.h"
#include "purchasing/logic/purchase_detail.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "shell/logic/date_helpers.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"

namespace orv::purchasing::testing {
namespace {

using expr::Value;
namespace fs = std::filesystem;

class PurchaseDetailPrint : public PurchaseTest {};

TEST_F(PurchaseDetailPrint, PrintsThePurchaseToPdf) {
  auto& t = *this;
  auto& s = *this->s;
  auto installed = reports::installDefaultLibrary(s);
  ASSERT_TRUE(installed) << installed.status().toString();
  tables::registerTableFunctions(t.rt, t.ws);
  datastore::registerDatastoreFunctions(s);
  shell::registerDateHelperFunctions(t.rt);
  numbering::registerAmountInWordsFunctions(t.rt);
  const fs::path pdf = t.dir() / "pdf";
  fs::create_directories(pdf);
  auto screens = std::make_shared<reports::HeadlessReportScreens>(t.ui, pdf);
  reports::registerReportsFunctions(s, screens);
  t.rt.vars().set("G_EMPRESA", Value(std::string("COMERCIAL LOS ANDES LTDA")));
  t.rt.vars().set("MPREVW", Value(true));
  t.addSupplier("PRV001", "ACEROS DEL NORTE", 30);
  t.addClassProduct("P1", "TORNILLO", "A", "16");
  t.openPurchase();
  t.header("A-77", "PRV001", D(2024, 3, 1), true, "10", "5");
  t.line("P1", "1", "100.00");
  ASSERT_TRUE(t.invoice->GRABACMP().posted);
  t.invoice.reset();
  std::uint32_t recno = 0;
  {
    inventory::OpenedTable h(s, "ORVTRCMP", "ORVTRCMX", "RdCm", true);
    h.area().goTop();
    recno = h.area().recno();
  }
  auto d = PurchaseDetail::open(s, recno);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->totals().total, N("99.18"));
  ASSERT_TRUE(d->print());
  ASSERT_FALSE(screens->previews().empty());
  std::string text;
  for (const reports::Page& p : screens->previews().back()->pages)
    for (const std::string& x : reports::pageTexts(p)) text += x + "\n";
  for (const char* w : {"FACTURA DE COMPRA", "CC No. A-77", "ACEROS DEL NORTE  (PRV001)", "TORNILLO", "100.00",
                        "Descuento 14.500 %", "14.50", "85.50", "13.68", "99.18", "Crédito 30 días"})
    EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  EXPECT_FALSE(screens->pdfFiles().empty());
}

}  // namespace
}  // namespace orv::purchasing::testing
