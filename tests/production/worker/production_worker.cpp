// The worker process of the production tests: another workstation of the
// installation DIR.
//
//   production_worker produce DIR TERMINAL PRODUCT QUANTITY EXIT ENTRY
//       runs one production order with the shipped scripts (GRABAOP);
//       prints the number taken, exit code 0 when it was posted.
//   production_worker recover DIR TERMINAL
//       completes the postings left open in the company.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through the posting.
#include <iostream>
#include <string>
#include <vector>

#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_functions.h"
#include "production/logic/production_order.h"
#include "shipped_scripts.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

int main(int argc, char** argv) {
  using namespace orv;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: production_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  inventory::registerInventoryRebuilds(s);
  tables::registerTableFunctions(rt, ws);
  datastore::registerDatastoreFunctions(s);
  if (args[0] == "produce" && args.size() == 7) {
    production::testing::Scripts scripts(s);
    auto order = production::ProductionOrder::open(s, scripts.fn());
    if (!order) {
      for (const std::string& line : ui.log()) std::cerr << line << '\n';
      return 1;
    }
    production::OrderInput in = order->defaults();
    in.product = args[3];
    in.quantity = *expr::Number::parse(args[4]);
    in.exitWarehouse = args[5];
    in.entryWarehouse = args[6];
    in.date = *expr::Date::fromYmd(2024, 2, 1);
    const production::OrderResult r = order->produce(in);
    if (!r.posted) {
      for (const std::string& line : ui.log()) std::cerr << line << '\n';
      return 1;
    }
    std::cout << r.number << std::endl;
    return 0;
  }
  if (args[0] == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    return r.failed + r.running == 0 ? 0 : 1;
  }
  std::cerr << "production_worker: orden desconocida " << args[0] << '\n';
  return 2;
}
