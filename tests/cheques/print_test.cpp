// The cheque chronology printed through its print action with the shipped
// layout: the outstanding cheques of the screen's range with their drawer's
// name, the count and the total, and a cheque deposited meanwhile left out.
#include "cheques/logic/chronology.h"
#include "cheques_fixture.h"
#include "datastore/logic/script_functions.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "shell/logic/date_helpers.h"
#include "tables/script_functions.h"

namespace orv::cheques::testing {
namespace {

using accounts::clientAccounts;

class ChequePrintTest : public ChequesTest {
 protected:
  void SetUp() override {
    auto installed = reports::installDefaultLibrary(*s);
    ASSERT_TRUE(installed) << installed.status().toString();
    tables::registerTableFunctions(rt, ws);
    datastore::registerDatastoreFunctions(*s);
    shell::registerDateHelperFunctions(rt);
    screens = std::make_shared<reports::HeadlessReportScreens>(ui, std::filesystem::path());
    reports::registerReportsFunctions(*s, screens);
    rt.vars().set("MPREVW", expr::Value(true));
    addCounterparty(clientAccounts(), "CLA", "COMERCIAL ANDINA");
    addCounterparty(clientAccounts(), "CLB", "FERRETERIA EL SOL");
    ASSERT_TRUE(registerSeries(receivedCheques(), series("CLA", "ANTICIPO", "2000.00", 2, D(2024, 4, 10),
                                                         D(2024, 4, 10), 101, "BANCO A")));
    ASSERT_TRUE(registerSeries(receivedCheques(), series("CLB", "ANTICIPO", "500.00", 1, D(2024, 4, 5),
                                                         D(2024, 4, 5), 101, "BANCO B")));
  }

  std::string previewText() const {
    std::string out;
    if (screens->previews().empty()) return out;
    for (const reports::Page& p : screens->previews().back()->pages)
      for (const std::string& t : reports::pageTexts(p)) out += t + "\n";
    return out;
  }
  void expectTexts(const std::vector<std::string>& wanted) {
    const std::string text = previewText();
    for (const std::string& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  }

  std::string log() const {
    std::string out;
    for (const auto& l : ui.log()) out += l + "\n";
    return out;
  }

  std::shared_ptr<reports::HeadlessReportScreens> screens;
};

TEST_F(ChequePrintTest, ChronologyListsTheOutstandingChequesWithTheirDrawersAndTotal) {
  auto chrono = Chronology::open(*s, receivedCheques());
  ASSERT_TRUE(chrono);
  ASSERT_TRUE(chrono->print()) << log();
  expectTexts({"Página 1", "Depósito", "Girador", "Valor", "BANCO A", "BANCO B", "COMERCIAL ANDINA",
               "FERRETERIA EL SOL", "1,000.00", "500.00", "Cheques: 3   Total", "2,500.00", "[Mayo/2024 a Junio/2024]"});

  // After the cheques due by 12-05 are deposited, only the June cheque is left.
  auto candidates = chrono->candidates(D(2024, 4, 1), D(2024, 5, 12));
  ASSERT_TRUE(candidates);
  for (DepositCandidate& c : *candidates) c.marked = true;
  DepositSelection sel;
  sel.accept(*candidates);
  ASSERT_TRUE(chrono->deposit(D(2024, 5, 12), sel.rows()).posted);
  ASSERT_TRUE(chrono->print()) << log();
  expectTexts({"Cheques: 1   Total", "COMERCIAL ANDINA"});
  EXPECT_EQ(previewText().find("FERRETERIA EL SOL"), std::string::npos);
}

}  // namespace
}  // namespace orv::cheques::testing
