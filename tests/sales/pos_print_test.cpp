// The counter's printing with the shipped layouts, to a file target of the
// raw printer channel: the receipt of a posted sale (its exact bytes on
// 80 mm paper, the width on 58 mm), the line print, the preview, the cash
// drawer's kick and its right, and a print that fails after the posting.
#include <fstream>
#include <sstream>

#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "numbering/logic/amount_words.h"
#include "numbering/logic/pos_settings.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "sales/logic/cashier_registers.h"
#include "sales/logic/pos_functions.h"
#include "sales/logic/pos_sale.h"
#include "sales_fixture.h"
#include "shell/logic/date_helpers.h"
#include "shell/logic/rights.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"

namespace orv::sales::testing {
namespace {

namespace fs = std::filesystem;
using expr::Value;

// Fixture for the printing tests. It installs the report library and registers the script
// functions, so the receipt layouts can run. It points the printer at a file and turns line
// printing on. It then registers one cashier, CAJ01, and one issuer, VISA, and stocks two products
// priced with VAT included.
class PosPrintTest : public SalesTest {
 protected:
  void SetUp() override {
    // If the library fails to install, the ASSERT stops SetUp and reports the status text.
    auto installed = reports::installDefaultLibrary(*s);
    ASSERT_TRUE(installed) << installed.status().toString();
    tables::registerTableFunctions(rt, ws);
    datastore::registerDatastoreFunctions(*s);
    shell::registerDateHelperFunctions(rt);
    numbering::registerAmountInWordsFunctions(rt);
    // The headless screens keep each preview in memory, read later through previews(), and write
    // into dir()/pdf, which the next line creates.
    screens = std::make_shared<reports::HeadlessReportScreens>(ui, dir() / "pdf");
    fs::create_directories(dir() / "pdf");
    reports::registerReportsFunctions(*s, screens);
    registerPosFunctions(*s);
    rt.vars().set("G_EMPRESA", Value(std::string("COMERCIAL LOS ANDES LTDA")));
    numbering::PosSettings settings;
    // target() reads this file setting back as dir()/caja/recibos.txt, so the printed bytes can be
    // compared straight from disk.
    settings.printer = "archivo:caja/recibos.txt";
    // With this on, each saved line is printed when it is rung up, which is why the first test
    // finds the line prints in the file before any receipt.
    settings.printSales = true;
    numbering::applyPosSettings(rt, settings);
    auto reg = CashierRegister::open(*s);
    ASSERT_TRUE(reg);
    reg->DATOSVENDD('N');
    setVar("MCODIGO", Value(std::string("CAJ01")));
    setVar("MEMPRESA", Value(std::string("ANA CAJERA")));
    // The register rows are entered the way the screen does it: DATOSVENDD('N') prepares a new
    // row, the variables are filled, then GRABAVEND('N') saves.
    ASSERT_TRUE(reg->GRABAVEND('N'));
    reg.reset();
    auto issuers = IssuerRegister::open(*s);
    issuers->DATOSEMISPG('N');
    setVar("MEMISOR", Value(std::string("VISA")));
    // Kind 2 is the kind that the register test in pos_test reads back with TIPO "TC".
    ASSERT_TRUE(issuers->GRABAEMISPG('N', 2));
    issuers.reset();
    // Prices include VAT. At 16 %, 116.00 is 100.00 net; at 8 %, 54.00 is 50.00 net. These are the
    // bases the receipt prints: 200.00 for two P1 and 50.00 for one P2.
    addPricedProduct("P1", "TORNILLO HEXAGONAL 1/4", "A", "16", "116.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "54.00");
    stockUp("P1", "50", "3000.00");
    stockUp("P2", "50", "1000.00");
  }
  void TearDown() override { pos.reset(); }

  // Opens a sale dated 2 May 2024 with cashier CAJ01, the values the receipt prints. The reference
  // stays valid until pos is reset.
  PosSale& openPos() {
    pos = PosSale::open(*s, true);
    EXPECT_TRUE(pos);
    setVar("MEMISION", Value(D(2024, 5, 2)));
    pos->dateLeft();
    setVar("MCODIGO", Value(std::string("CAJ01")));
    EXPECT_TRUE(pos->cashierLeft());
    return *pos;
  }
  void ring(const std::string& code, const char* qty) {
    // beginNew is called only when the entry is not already adding, so two rings in a row do not
    // restart a line that is already open.
    if (pos->entry().state() != inventory::LineState::Adding) pos->entry().beginNew();
    setVar("MNO_PARTE", Value(code));
    // The product must be accepted before the quantity is set and saved. A refused save prints the
    // UI log in the failure message.
    ASSERT_TRUE(pos->productLeft());
    setVar("MCANTIDAD", Value(N(qty)));
    ASSERT_TRUE(pos->entry().save().saved) << log();
  }
  fs::path target() const { return dir() / "caja" / "recibos.txt"; }
  // Reads in binary so control bytes and code-page bytes come back unchanged. If the file is
  // missing, the result is an empty string.
  std::string printed() const {
    std::ifstream in(target(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Removing the file lets the next printed() hold only what is printed after this call. Removing
  // a missing file does not throw.
  void clearTarget() { fs::remove(target()); }
  std::string log() const {
    std::string out;
    for (const auto& l : ui.log()) out += l + "\n";
    return out;
  }
  // Returns the first five characters of HOR_SYS from the first stock transaction whose trimmed
  // number matches. These are the hours and minutes the receipt prints after "Hora:". It returns
  // an empty string when no row matches.
  std::string postedTime(const std::string& numero) {
    inventory::StockTables t(*s, true);
    tables::WorkArea& a = t.transactions();
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      if (datastore::trimRight(accounts::textOf(a, "NUMERO")) == numero) return accounts::textOf(a, "HOR_SYS").substr(0, 5);
    return {};
  }
  // Counts every sales header row. The tests use it to show that a failed print adds no header and
  // that a refused sale writes none.
  int headerCount() {
    inventory::OpenedTable t(*s, "ORVTRVTS", "ORVTRVTX", "RdVt", true);
    int n = 0;
    for (tables::Status st = t.area().goTop(); st && !t.area().eof(); st = t.area().skip(1)) ++n;
    return n;
  }

  // Shared with the registered report functions, so a test can read what a preview showed.
  std::shared_ptr<reports::HeadlessReportScreens> screens;
  std::unique_ptr<PosSale> pos;
};

TEST_F(PosPrintTest, ReceiptBytesOn80mmPaperAfterThePosting) {
  PosSale& p = openPos();
  ring("P1", "2");
  ring("P2", "1");
  // Each saved line went to the printer as it was rung up.
  const std::string lines = printed();
  // Each line prints as two rows: the description padded to 48 columns, then quantity x price with
  // the amount right-aligned.
  EXPECT_EQ(lines,
            "TORNILLO HEXAGONAL 1/4                          \n"
            "  2.00 x 116.00                           232.00\n"
            "TUERCA                                          \n"
            "  1.00 x 54.00                             54.00\n")
      << log();
  clearTarget();
  // Card 200.00 plus cash 100.00 makes 300.00 against a total of 286.00, which gives the 14.00 of
  // change the receipt lists.
  ASSERT_TRUE(p.ACTBUFFFRPG("TC", "VISA", "4111111111111111", N("200.00")));
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("100.00")));
  const PosOutcome r = p.finish(PosAction::RegisterAndPrint);
  ASSERT_TRUE(r.posted) << log();
  EXPECT_TRUE(r.printed) << log();
  // The receipt prints the time of posting, which the test cannot fix in advance, so it reads that
  // time from the posted transaction.
  const std::string hour = postedTime("50000001");
  ASSERT_EQ(hour.size(), 5u);
  const std::string rule(48, '-');
  // A row is a 33-column label plus a 15-column right-aligned amount, 48 columns in all, the 80 mm
  // width.
  auto row = [](const std::string& left, const std::string& right) {
    return datastore::padRight(left, 33) + std::string(15 - right.size(), ' ') + right + "\n";
  };
  // When the spare width is odd, the extra space goes to the right. For "Gracias por su compra"
  // (21 characters), 13 spaces go left and 14 go right.
  auto centred = [](const std::string& t) {
    const std::size_t left = (48 - t.size()) / 2;
    return std::string(left, ' ') + t + std::string(48 - t.size() - left, ' ') + "\n";
  };
  // "Artículos" in code page 850: the "í" is byte 0xA1.
  std::string articles = row("ArtXculos: 3.00", "250.00");
  // Index 3 is the placeholder X after "Art". The count 3.00 is 2 + 1 units, and 250.00 is the net
  // 200.00 + 50.00.
  articles[3] = '\xA1';
  // The VAT figures are 16 % of 200.00 = 32.00 and 8 % of 50.00 = 4.00. The total is 232.00 +
  // 54.00 = 286.00. The card row shows only the last four digits of the number entered.
  const std::string text = centred("COMERCIAL LOS ANDES LTDA") + rule + "\n" +
                           datastore::padRight("Venta POS No. 50000001", 48) + "\n" +
                           datastore::padRight("Fecha: 02-05-2024  Hora: " + hour, 48) + "\n" +
                           datastore::padRight("Cajero: CAJ01 ANA CAJERA", 48) + "\n" + rule + "\n" +
                           datastore::padRight("TORNILLO HEXAGONAL 1/4", 48) + "\n" + row("  2.00 x 116.00", "232.00") +
                           datastore::padRight("TUERCA", 48) + "\n" + row("  1.00 x 54.00", "54.00") + rule + "\n" +
                           articles + row("IVA A base 200.00", "32.00") +
                           row("IVA B base 50.00", "4.00") + row("Total IVA", "36.00") + row("TOTAL", "286.00") + rule +
                           "\n" + row("Tarjeta VISA 1111", "200.00") + row("Efectivo", "100.00") +
                           row("Cambio", "14.00") + rule + "\n" + centred("Gracias por su compra");
  // The lengths are given explicitly, so every byte of the fixed prefix and suffix is kept,
  // whatever the bytes are.
  const std::string expected = std::string("\x1B@\x1Bt\x02", 5) + text + std::string("\n\n\n\x1DV\x01", 6);
  EXPECT_EQ(printed(), expected);

  // The receipt of the last sale again, on 58 mm paper: 32 columns.
  clearTarget();
  // Setting this public width to 58 makes the reprint lay the receipt out in 32 columns.
  rt.vars().declarePublic("NPOSANCHO", Value(N("58")));
  EXPECT_TRUE(p.reprint());
  const std::string narrow = printed();
  ASSERT_GT(narrow.size(), 10u);
  // substr(5) skips the 5-byte prefix. The loop stops at the row that begins with the suffix's
  // bytes, after the empty feed rows.
  std::istringstream in(narrow.substr(5));
  std::string printedRow;
  int rows = 0;
  while (std::getline(in, printedRow) && printedRow.rfind("\x1DV", 0) != 0) {
    EXPECT_LE(printedRow.size(), 32u) << printedRow;
    ++rows;
  }
  EXPECT_GT(rows, 20);
  // Even at 32 columns, the total row keeps its label on the left and the amount on the right.
  EXPECT_NE(narrow.find("TOTAL                     286.00"), std::string::npos) << narrow;
}

TEST_F(PosPrintTest, PreviewWhenTheSettingSaysSo) {
  // With the preview setting on, prints go to the headless screens instead of the file.
  rt.keyedStore()["LPREVIEWPOS"] = Value(true);
  PosSale& p = openPos();
  ring("P2", "2");
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("108.00")));
  const PosOutcome r = p.finish(PosAction::RegisterAndPrint);
  ASSERT_TRUE(r.posted);
  EXPECT_TRUE(r.printed) << log();
  EXPECT_FALSE(fs::exists(target()));  // nothing went to the printer
  // The two previews are the line print from ring() and then the receipt. 108.00 is 2 × 54.00.
  ASSERT_EQ(screens->previews().size(), 2u);  // the line, then the receipt
  std::string shown;
  for (const reports::Page& page : screens->previews().back()->pages)
    for (const std::string& t : reports::pageTexts(page)) shown += t + "\n";
  EXPECT_NE(shown.find("Venta POS No. 50000001"), std::string::npos) << shown;
  EXPECT_NE(shown.find("108.00"), std::string::npos) << shown;
}

TEST_F(PosPrintTest, AFailedPrintLeavesTheSalePostedAndTold) {
  PosSale& p = openPos();
  ring("P1", "1");
  // The printer cannot be reached: the destination leads outside the installation.
  numbering::PosSettings settings = numbering::readPosSettings(rt);
  // A destination that climbs out of the installation makes the print fail after the sale is
  // already posted.
  settings.printer = "archivo:../fuera/recibos.txt";
  numbering::applyPosSettings(rt, settings);
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("116.00")));
  ui.clearLog();
  const PosOutcome r = p.finish(PosAction::RegisterAndPrint);
  EXPECT_TRUE(r.posted);
  EXPECT_FALSE(r.printed);
  // The sale is posted but not printed. The user is told, and exactly one header exists.
  EXPECT_TRUE(ui.logContains("quedó registrada, pero el recibo no se imprimió")) << log();
  EXPECT_EQ(headerCount(), 1);
  // A sale that is not posted prints nothing.
  settings.printer = "archivo:caja/recibos.txt";
  numbering::applyPosSettings(rt, settings);
  clearTarget();
  ring("P1", "1");
  // 50.00 does not cover 116.00, so finish refuses. The file may still hold the line print from
  // ring(), which is why the test looks for the receipt title rather than an empty file.
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("50.00")));
  EXPECT_FALSE(p.finish(PosAction::RegisterAndPrint).posted);
  const std::string out = printed();
  EXPECT_EQ(out.find("Venta POS"), std::string::npos) << out;
  EXPECT_EQ(headerCount(), 1);
}

TEST_F(PosPrintTest, DrawerKickNeedsThePointOfSaleRight) {
  s->log.setFile(dir() / "orvanex.log");
  auto logText = [&] {
    std::ifstream in(dir() / "orvanex.log");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  };
  clearTarget();
  // With the fixture's rights, ABRECAJA writes these five bytes to the printer target and logs the
  // opening.
  EXPECT_TRUE(ABRECAJA(*s)) << log();
  EXPECT_EQ(printed(), std::string("\x1Bp\x00\x19\xFA", 5));
  EXPECT_NE(logText().find("Cajón de dinero abierto: usuario"), std::string::npos) << logText();

  // A user without the right of "Punto de Venta" (V03, second entry).
  shell::setCurrentRights(rt, shell::UserRights::fromRow({{"CLAVE", ""}, {"V03", "10"}}));
  clearTarget();
  EXPECT_FALSE(ABRECAJA(*s));
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_NE(logText().find("no abierto"), std::string::npos) << logText();
}

TEST_F(PosPrintTest, CashCountListsTheDaysPayments) {
  PosSale& p = openPos();
  // 54.00 paid with 60.00 leaves a change row of -6.00. The cash count must list the cash row, the
  // change row and the day's net total of 54.00.
  ring("P2", "1");
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("60.00")));
  ASSERT_TRUE(p.finish(PosAction::Register).posted);
  // The count reads its date from this public variable, and MPREVW sends it to a preview so its
  // text can be searched.
  rt.vars().declarePublic("DFECARQ", Value(D(2024, 5, 2)));
  rt.vars().set("MPREVW", Value(true));
  ASSERT_TRUE(accounts::runPrintAction(*s, kPosCashCount)) << log();
  ASSERT_FALSE(screens->previews().empty());
  std::string shown;
  for (const reports::Page& page : screens->previews().back()->pages)
    for (const std::string& t : reports::pageTexts(page)) shown += t + "\n";
  for (const char* wanted : {"Arqueo de Caja - POS del 02-05-2024", "CAJ01", "50000001", "EFECTIVO", "CAMBIO", "60.00",
                             "-6.00", "Total del día", "54.00"})
    EXPECT_NE(shown.find(wanted), std::string::npos) << wanted << " en:\n" << shown;
}

}  // namespace
}  // namespace orv::sales::testing
