// The statement's print actions of the default library, headless: "21001"
// (the month's figures, the concepts, the totals and the result) and
// "21002" (the year's lines of the income statement or of the cash flow,
// and the graph drawn from them), read back from the preview's pages and
// written as PDF.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "datastore/logic/script_functions.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "statement/logic/print_choices.h"
#include "statement/logic/regeneration.h"
#include "statement_fixture.h"
#include "tables/script_functions.h"

namespace orv::statement::testing {
namespace {

namespace fs = std::filesystem;
using accounts::clientAccounts;

int pdfPages(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  if (bytes.rfind("%PDF", 0) != 0) return 0;
  static const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

class PrintsTest : public StatementTest {
 protected:
  void SetUp() override {
    tables::registerTableFunctions(rt, ws);
    datastore::registerDatastoreFunctions(*s);
    screens_ = std::make_shared<reports::HeadlessReportScreens>(ui, dir() / "pdf");
    reports::registerReportsFunctions(*s, screens_);
    auto installed = reports::installDefaultLibrary(*s);
    ASSERT_TRUE(installed) << installed.status().toString();
    addCounterparty(clientAccounts(), "CLA", "CLIENTE A");
    addProduct("P1");
    // January: 10 units bought for cash at 60.00. March: a credit sale and a
    // cash sale; April: the receipt. Rent 900.00 every month, cash and statement.
    postPurchase("CE", "C1", "00000000", "P1", "10", "600.00", D(2024, 1, 5));
    postSale("FC", "00000001", "CLA", "P1", "5", "1000.00", D(2024, 3, 5), "1160.00");
    postSale("FE", "00000002", "00000000", "P1", "2", "500.00", D(2024, 3, 10));
    pay(clientAccounts(), "CLA", "FC 00000001", "1160.00", D(2024, 4, 2));
    for (int m = 1; m <= 12; ++m) setConcept("ARRENDAMIENTOS", m, "900.00", "900.00");
    setConcept("INGRESOS FINANCIEROS", 3, "75.50", "75.50");
    ui.clearLog();
  }

  std::string log() const {
    std::string out;
    for (const auto& l : ui.log()) out += l + "\n";
    return out;
  }
  const reports::Document& lastDocument() {
    EXPECT_FALSE(screens_->previews().empty()) << log();
    return *screens_->previews().back();
  }
  std::string textOf(const reports::Document& doc) {
    std::string all;
    for (const reports::Page& p : doc.pages)
      for (const std::string& t : reports::pageTexts(p)) all += t + "\n";
    return all;
  }
  void expectTexts(const std::string& text, const std::vector<std::string>& wanted) {
    for (const std::string& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  }

  std::shared_ptr<reports::HeadlessReportScreens> screens_;
};

TEST_F(PrintsTest, MonthlyStatementOfTheMonthChosen) {
  ASSERT_TRUE(printMonthly(*s, 3, 1, 1)) << log();
  const reports::Document& doc = lastDocument();
  ASSERT_EQ(doc.pages.size(), 1u);
  expectTexts(textOf(doc), {"PyG y Flujo de Caja - MARZO/2024", "TRANSACCIONES DEL MES", "Ventas", "1,500.00",
                            "Costo de ventas", "420.00", "Ventas de contado", "500.00", "OTROS INGRESOS",
                            "INGRESOS FINANCIEROS", "75.50", "OTROS EGRESOS", "ARRENDAMIENTOS", "900.00",
                            "R E S U L T A D O", "255.50",   // 1,500 - 420 + 75.50 - 900
                            "-324.50"});                     // 500 + 75.50 - 900
  const std::string march = textOf(doc);
  EXPECT_EQ(march.find(",   ,"), std::string::npos) << march;  // no picture of an empty value
  EXPECT_EQ(march.find("\nTIPO\n"), std::string::npos) << march;  // no order name printed
  ASSERT_FALSE(screens_->pdfFiles().empty());
  EXPECT_EQ(pdfPages(screens_->pdfFiles().back()), 1);

  // April: the receipt, no sales.
  ASSERT_TRUE(printMonthly(*s, 4, 1, 1)) << log();
  expectTexts(textOf(lastDocument()), {"PyG y Flujo de Caja - ABRIL/2024", "Cobros", "1,160.00", "260.00", "-900.00"});
}

TEST_F(PrintsTest, AnnualStatementWithItsGraph) {
  ASSERT_TRUE(GENBASEPYG(*s));
  ASSERT_TRUE(printAnnual(*s, 1, 2024, 1, 1)) << log();
  const reports::Document& doc = lastDocument();
  ASSERT_GE(doc.pages.size(), 1u);
  EXPECT_TRUE(doc.paper.landscape);
  const std::string text = textOf(doc);
  expectTexts(text, {"Estado de Resultados (PyG) - Año 2024", "Enero", "Diciembre", "TOTAL", "VENTAS", "Ingreso",
                     "COSTO VENTAS", "Egreso", "ARRENDAMIENTOS", "R E S U L T A D O", "-9,644.50",
                     "P y G año 2024", "Ene", "Dic", "Ingresos", "Egresos", "Resultado"});

  // The graph's bars: one blue bar per month with incomes, one green per month with a result.
  std::vector<reports::BoxOp> blue, green;
  for (const reports::Page& p : doc.pages)
    for (const reports::PageOp& op : p.ops)
      if (const auto* b = std::get_if<reports::BoxOp>(&op); b && b->filled) {
        if (b->fill == 0x0000FF) blue.push_back(*b);
        if (b->fill == 0x00A000) green.push_back(*b);
      }
  EXPECT_EQ(blue.size(), 1u + 1u);    // March's incomes, and the legend's key
  EXPECT_EQ(green.size(), 12u + 1u);  // every month has a result
  // March's profit stands above the zero line and the other months' losses hang below it, from the same line.
  const reports::BoxOp& january = green[0];
  const reports::BoxOp& march = green[2];
  EXPECT_LT(march.y1, march.y2);
  EXPECT_NEAR(march.y2, january.y1, 0.5);
  EXPECT_GT(january.y2, january.y1);
  ASSERT_FALSE(screens_->pdfFiles().empty());
  EXPECT_GE(pdfPages(screens_->pdfFiles().back()), 1);

  // The cash flow.
  ASSERT_TRUE(printAnnual(*s, 2, 2024, 1, 1)) << log();
  expectTexts(textOf(lastDocument()), {"Flujo de Caja - Año 2024", "VENTAS CONTADO", "COBROS", "1,160.00",
                                       "PAGOS/COMPRAS CONTADO", "S A L D O   C A J A", "Flujo de Caja 2024"});
}

}  // namespace
}  // namespace orv::statement::testing
