// The worker process of the sales tests' multi-workstation and crash
// tests: another workstation of the installation DIR.
//
//   sales_worker post DIR TERMINAL COUNT
//       posts COUNT credit invoices of client CLI001, each with the lines
//       P1 × 1 and P2 × 2 (warehouse 1), as a script does through the
//       routines of the sales invoice; prints "ok NUMBER" per invoice.
//   sales_worker annul DIR TERMINAL
//       registers the number the sequence proposes as annulled.
//   sales_worker recover DIR TERMINAL
//       completes the postings left open in the company.
//   sales_worker pos DIR TERMINAL COUNT
//       rings up COUNT counter sales of cashier CAJ01 (P1 × 1, P2 × 2),
//       each paid by card VISA 50.00 and the rest in cash with 20.00 of
//       change, posted and printed (the receipt appended to
//       recibos-TERMINAL.txt of DIR); prints "ok NUMBER" per sale.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through a posting.
#include <iostream>
#include <string>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "datastore/logic/script_functions.h"
#include "inventory/logic/inventory_functions.h"
#include "numbering/logic/pos_settings.h"
#include "reports/logic/reports_functions.h"
#include "sales/logic/pos_sale.h"
#include "sales/logic/sales_invoice.h"
#include "shell/logic/date_helpers.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;
using expr::Value;

int post(datastore::Session& s, int count) {
  auto inv = sales::SalesInvoice::open(s, false);
  if (!inv) return 1;
  auto& vars = s.rt.vars();
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    inv->INICIVTA();
    vars.set("MEMISION", Value(*expr::Date::fromYmd(2024, 4, 1)));
    vars.set("MCODIGO", Value(std::string("CLI001")));
    if (!inv->clientLeft()) return 1;
    for (const auto& [code, qty] : {std::pair{"P1", 1}, std::pair{"P2", 2}}) {
      vars.set("MNO_PARTE", Value(std::string(code)));
      if (!inv->productLeft()) return 1;
      vars.set("MCANTIDAD", Value(expr::Number::fromInt(qty)));
      if (!inv->GRABAITEMV(false)) return 1;
    }
    const sales::PostOutcome r = inv->GRABAVTA(false);
    if (r.posted)
      std::cout << "ok " << r.numero << std::endl;
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}

int annul(datastore::Session& s) {
  auto inv = sales::SalesInvoice::open(s, false);
  if (!inv) return 1;
  s.rt.vars().set("MCODIGO", Value(std::string("CLI001")));
  s.rt.vars().set("LANULA", Value(true));
  const sales::PostOutcome r = inv->GRABAVTA(false);
  if (!r.posted) return 1;
  std::cout << "ok " << r.numero << std::endl;
  return 0;
}

int pos(datastore::Session& s, const std::string& terminal, int count) {
  tables::registerTableFunctions(s.rt, s.ws);
  datastore::registerDatastoreFunctions(s);
  shell::registerDateHelperFunctions(s.rt);
  reports::registerReportsFunctions(s);
  numbering::PosSettings settings;
  settings.printer = "archivo:recibos-" + terminal + ".txt";
  settings.printSales = true;
  numbering::applyPosSettings(s.rt, settings);
  auto counter = sales::PosSale::open(s, false);
  if (!counter) return 1;
  auto& vars = s.rt.vars();
  vars.set("MEMISION", Value(*expr::Date::fromYmd(2024, 4, 1)));
  vars.set("MCODIGO", Value(std::string("CAJ01")));
  if (!counter->cashierLeft()) return 1;
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    vars.set("MEMISION", Value(*expr::Date::fromYmd(2024, 4, 1)));
    for (const auto& [code, qty] : {std::pair{"P1", 1}, std::pair{"P2", 2}}) {
      counter->entry().beginNew();
      vars.set("MNO_PARTE", Value(std::string(code)));
      if (!counter->productLeft()) return 1;
      vars.set("MCANTIDAD", Value(expr::Number::fromInt(qty)));
      if (!counter->entry().save().saved) return 1;
    }
    const expr::Number total = vars.get("NSUMFAC").number();
    if (!counter->ACTBUFFFRPG("TC", "VISA", "4111", expr::Number::fromInt(50))) return 1;
    if (!counter->ACTBUFFFRPG("EF", "", "", total - expr::Number::fromInt(30))) return 1;
    const sales::PosOutcome r = counter->finish(sales::PosAction::RegisterAndPrint);
    if (r.posted && r.printed)
      std::cout << "ok " << r.numero << std::endl;
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: sales_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  inventory::registerInventoryRebuilds(s);
  accounts::registerAccountRebuilds(s);
  int rc = 2;
  if (args[0] == "post" && args.size() == 4) rc = post(s, std::stoi(args[3]));
  else if (args[0] == "annul") rc = annul(s);
  else if (args[0] == "pos" && args.size() == 4) rc = pos(s, args[2], std::stoi(args[3]));
  else if (args[0] == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    rc = r.failed + r.running == 0 ? 0 : 1;
  } else {
    std::cerr << "sales_worker: orden desconocida " << args[0] << '\n';
  }
  if (rc == 1)
    for (const std::string& line : ui.log()) std::cerr << line << '\n';
  return rc;
}
