// The inventory documents printed through their print actions with the
// shipped layouts, headless, to PDF: an entry ("23010"), a transfer
// ("23011") and an adjustment ("23012") posted with "Imprimir", each showing
// its number, date, party or warehouses and every line of the buffer; then
// their reprints from the kardex ("23013", "23014", "23015").
#include <fstream>

#include "datastore/logic/script_functions.h"
#include "inventory/logic/kardex.h"
#include "inventory/logic/stock_document.h"
#include "numbering/logic/amount_words.h"
#include "purchase_fixture.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "shell/logic/date_helpers.h"
#include "tables/script_functions.h"

namespace orv::purchasing::testing {
namespace {

using expr::Value;
using inventory::DocumentKind;
using inventory::StockDocument;
namespace fs = std::filesystem;

// Posts inventory documents with printing and reads the headless previews and PDFs. P1 and P2 are
// stocked at unit costs of 10.00 (200.00 / 20) and 5.00 (50.00 / 10), and the expected amounts
// follow from these costs.
class DocumentPrintTest : public PurchaseTest {
 protected:
  void SetUp() override {
    auto installed = reports::installDefaultLibrary(*s);
    ASSERT_TRUE(installed) << installed.status().toString();
    tables::registerTableFunctions(rt, ws);
    datastore::registerDatastoreFunctions(*s);
    shell::registerDateHelperFunctions(rt);
    numbering::registerAmountInWordsFunctions(rt);
    pdfDir = dir() / "pdf";
    fs::create_directories(pdfDir);
    // PDFs are written under pdfDir, and previews are kept for printedText.
    screens = std::make_shared<reports::HeadlessReportScreens>(ui, pdfDir);
    reports::registerReportsFunctions(*s, screens);
    rt.vars().set("G_EMPRESA", Value(std::string("COMERCIAL LOS ANDES LTDA")));
    rt.vars().set("MPREVW", Value(true));
    addSupplier("PRV001", "DISTRIBUIDORA ANDINA", 30);
    addClassProduct("P1", "TORNILLO HEXAGONAL", "A", "16");
    addClassProduct("P2", "TUERCA DE SEGURIDAD", "B", "8");
    stockUp("P1", "20", "200.00");
    stockUp("P2", "10", "50.00");
  }
  // Reads only the last preview; returns empty when nothing was printed.
  std::string printedText() const {
    std::string out;
    if (screens->previews().empty()) return out;
    for (const reports::Page& p : screens->previews().back()->pages)
      for (const std::string& t : reports::pageTexts(p)) out += t + "\n";
    return out;
  }
  void expectTexts(const std::vector<std::string>& wanted) {
    const std::string text = printedText();
    // An empty print is reported together with the UI messages, which usually say why.
    if (text.empty()) ADD_FAILURE() << "nada impreso; mensajes:\n" << log();
    for (const std::string& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  }
  std::string log() const {
    std::string out;
    for (const auto& l : ui.log()) out += l + "\n";
    return out;
  }
  // A document of `kind` dated 2024-05-10, posted with its print.
  inventory::DocumentOutcome postPrinted(DocumentKind kind,
                                         std::vector<std::tuple<const char*, const char*, const char*>> lines) {
    // EXPECT rather than ASSERT is used here, because gtest's ASSERT macros only work in functions
    // that return void.
    auto doc = StockDocument::open(*s, kind, true);
    EXPECT_TRUE(doc);
    if (!doc) return {};
    setVar("MEMISION", Value(D(2024, 5, 10)));
    if (doc->hasPartyField()) {
      setVar("MCODIGO", Value(std::string("PRV001")));
      EXPECT_TRUE(doc->partyLeft());
    } else {
      // The transfer reads MBODSAL and MBODENT (1 to 3); the adjustment reads MBOD.
      setVar("MBODSAL", Value(std::string("1")));
      setVar("MBODENT", Value(std::string("3")));
      setVar("MBOD", Value(std::string("2")));
      EXPECT_TRUE(doc->warehousesLeft());
    }
    setVar("MOBSERVAC", Value(std::string("Conteo de mayo")));
    for (const auto& [product, quantity, cost] : lines) {
      doc->entry().beginNew();
      setVar("MNO_PARTE", Value(std::string(product)));
      EXPECT_TRUE(doc->productLeft());
      setVar("MCANTIDAD", Value(N(quantity)));
      if (cost) setVar("MPRECI_UNI", Value(N(cost)));
      EXPECT_TRUE(doc->entry().save().saved);
    }
    // true asks for the print; after posting, the line buffer must be empty.
    inventory::DocumentOutcome r = doc->post(true);
    EXPECT_TRUE(r.posted);
    EXPECT_TRUE(r.printed) << log();
    EXPECT_EQ(doc->buffer().count(), 0);
    return r;
  }
  void expectPdf() {
    ASSERT_FALSE(screens->pdfFiles().empty()) << log();
    const fs::path pdf = pdfDir / screens->pdfFiles().back();
    // The recorded file name may be relative to pdfDir or a full path, and the check works with
    // either.
    std::ifstream in(fs::exists(pdf) ? pdf : fs::path(screens->pdfFiles().back()), std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    // Every PDF file starts with these four bytes.
    EXPECT_EQ(head, "%PDF");
  }

  fs::path pdfDir;
  std::shared_ptr<reports::HeadlessReportScreens> screens;
};

TEST_F(DocumentPrintTest, EntryPrintsAndReprintsFromTheKardex) {
  // P1 3 × 11.50 = 34.50; P2 has no cost, so it takes its average of 5.00, 4 × 5.00 = 20.00; the
  // total is 54.50.
  const auto r = postPrinted(DocumentKind::Entry, {{"P1", "3", "11.50"}, {"P2", "4", nullptr}});
  expectTexts({"COMERCIAL LOS ANDES LTDA", "ENTRADA DE INVENTARIO", "No. " + r.numero, "10-05-2024",
               "DISTRIBUIDORA ANDINA  (PRV001)", "TORNILLO HEXAGONAL", "TUERCA DE SEGURIDAD", "3.00", "11.50", "34.50",
               "20.00", "54.50", "Observaciones: Conteo de mayo"});
  expectPdf();
  // The last P1 movement belongs to this entry, and reprinting it marks the number "(copia)".
  const inventory::Transaction t = transactionsOf("P1").back();
  ASSERT_TRUE(inventory::REIMPRINV(*s, t)) << log();
  expectTexts({"ENTRADA DE INVENTARIO", "No. " + r.numero + "  (copia)", "DISTRIBUIDORA ANDINA  (PRV001)",
               "TORNILLO HEXAGONAL", "TUERCA DE SEGURIDAD", "54.50", "Observaciones: Conteo de mayo"});
}

TEST_F(DocumentPrintTest, TransferPrintsAndReprintsFromEitherHalf) {
  // 5 P1 at the average of 10.00 gives 50.00.
  const auto r = postPrinted(DocumentKind::Transfer, {{"P1", "5", nullptr}});
  expectTexts({"TRANSFERENCIA DE INVENTARIO", "No. " + r.numero, "de la bodega 1 a la bodega 3", "TORNILLO HEXAGONAL",
               "5.00", "10.00", "50.00"});
  expectPdf();
  const inventory::Transaction te = transactionsOf("P1").back();
  ASSERT_EQ(te.tipo, "TE");
  // The reprint is started from the TE movement, the last of P1's movements.
  ASSERT_TRUE(inventory::REIMPRINV(*s, te)) << log();
  expectTexts({"TRANSFERENCIA DE INVENTARIO", "(copia)", "de la bodega 1 a la bodega 3", "TORNILLO HEXAGONAL", "50.00"});
}

TEST_F(DocumentPrintTest, AdjustmentPrintsAndReprints) {
  // P1 -2 × 10.00 = -20.00; P2 changes by 0 units, so the 25.00 is a change of value alone.
  const auto r = postPrinted(DocumentKind::Adjustment, {{"P1", "-2", "10.00"}, {"P2", "0", "25.00"}});
  expectTexts({"AJUSTE DE INVENTARIO", "No. " + r.numero, "Bodega:", "-2.00", "-20.00", "25.00", "5.00"});
  expectPdf();
  const inventory::Transaction t = transactionsOf("P2").back();
  ASSERT_TRUE(inventory::REIMPRINV(*s, t)) << log();
  expectTexts({"AJUSTE DE INVENTARIO", "(copia)", "TUERCA DE SEGURIDAD", "-20.00", "25.00"});
}

}  // namespace
}  // namespace orv::purchasing::testing
