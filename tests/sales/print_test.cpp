// The sales invoice printed through its print action ("13001") with the
// shipped layout, headless, to PDF: posted with "Registrar e Imprimir", the
// document shows the company, the client, every line of the buffer, the
// VAT of each class, the discount, the total and the amount in words; an
// annulled number prints its mark; a failed posting prints nothing.
#include <fstream>

#include "datastore/logic/script_functions.h"
#include "numbering/logic/amount_words.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "sales_fixture.h"
#include "shell/logic/date_helpers.h"
#include "tables/script_functions.h"

namespace orv::sales::testing {
namespace {

using expr::Value;
namespace fs = std::filesystem;

class InvoicePrintTest : public SalesTest {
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
    screens = std::make_shared<reports::HeadlessReportScreens>(ui, pdfDir);
    reports::registerReportsFunctions(*s, screens);
    rt.vars().set("G_EMPRESA", Value(std::string("COMERCIAL LOS ANDES LTDA")));
    rt.vars().set("MPREVW", Value(true));  // the preview (its pages are read back), written as PDF too
    addClient("CLI001", "FERRETERIA EL TORNILLO", 30, "A");
    addPricedProduct("P1", "TORNILLO HEXAGONAL", "A", "16", "100.00");
    addPricedProduct("P2", "TUERCA DE SEGURIDAD", "B", "8", "50.00");
    stockUp("P1", "10", "600.00");
    stockUp("P2", "20", "400.00");
    openInvoice();
  }

  std::string printedText() const {
    std::string out;
    if (screens->previews().empty()) return out;
    for (const reports::Page& p : screens->previews().back()->pages)
      for (const std::string& t : reports::pageTexts(p)) out += t + "\n";
    return out;
  }
  void expectTexts(const std::vector<std::string>& wanted) {
    const std::string text = printedText();
    if (text.empty()) ADD_FAILURE() << "nada impreso; mensajes:\n" << log();
    for (const std::string& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  }
  std::string log() const {
    std::string out;
    for (const auto& l : ui.log()) out += l + "\n";
    return out;
  }

  fs::path pdfDir;
  std::shared_ptr<reports::HeadlessReportScreens> screens;
};

TEST_F(InvoicePrintTest, PostedInvoicePrintsToPdf) {
  header("CLI001", D(2024, 3, 15), true, "10");
  setVar("MOBSERVAC", Value(std::string("Pedido 118")));
  line("P1", "3", "5");
  line("P2", "4");
  const PostOutcome r = invoice->GRABAVTA(true);
  ASSERT_TRUE(r.posted);
  EXPECT_TRUE(r.printed) << log();
  // 285.00 (A) + 200.00 (B) = 485.00, less 10 % = 436.50; VAT 41.04 + 14.40.
  expectTexts({"COMERCIAL LOS ANDES LTDA", "FACTURA DE VENTA", "No. 00000001", "FERRETERIA EL TORNILLO  (CLI001)",
               "15-03-2024", "Crédito 30 días", "14-04-2024", "TORNILLO HEXAGONAL", "TUERCA DE SEGURIDAD", "3.00",
               "100.00", "5.00", "285.00", "200.00", "Subtotal", "485.00", "Descuento 10.00 %", "48.50", "Neto",
               "436.50", "41.04", "14.40", "55.44", "491.94", "Son: CUATROCIENTOS NOVENTA Y UN",
               "Observaciones: Pedido 118"});
  ASSERT_FALSE(screens->pdfFiles().empty()) << log();
  const fs::path pdf = pdfDir / screens->pdfFiles().back();
  std::ifstream in(fs::exists(pdf) ? pdf : fs::path(screens->pdfFiles().back()), std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  // The buffer was emptied only after the print.
  EXPECT_EQ(invoice->buffer().count(), 0);
}

TEST_F(InvoicePrintTest, AnnulledNumberPrintsItsMark) {
  header("CLI001", D(2024, 3, 15), true);
  setVar("LANULA", Value(true));
  const PostOutcome r = invoice->GRABAVTA(true);
  ASSERT_TRUE(r.posted);
  EXPECT_TRUE(r.printed) << log();
  expectTexts({"No. 00000001", "FACTURA ANULADA"});
}

TEST_F(InvoicePrintTest, FailedPostingPrintsNothing) {
  header("CLI001", D(2024, 3, 15), true);
  line("P1", "1", "0", "1", "6000000000000.00");
  line("P2", "1", "0", "1", "6000000000000.00");
  EXPECT_FALSE(invoice->GRABAVTA(true).posted);
  EXPECT_TRUE(screens->previews().empty());
  EXPECT_TRUE(screens->pdfFiles().empty());
}

}  // namespace
}  // namespace orv::sales::testing
