// The worker process of the statement's multi-workstation tests: another
// workstation of the installation DIR.
//
//   statement_worker regen DIR TERMINAL YEAR TIMES [stray]
//       regenerates the generated rows of YEAR, TIMES times in a row; with
//       "stray", a row of another concept is appended before each one, so
//       that every regeneration deletes the rows and appends them afresh.
//   statement_worker recover DIR TERMINAL
//       completes the postings left open in the company.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through a posting. Exit code 0 when every
// regeneration was written, 1 otherwise.
#include <iostream>
#include <string>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/regeneration.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

int main(int argc, char** argv) {
  using namespace orv;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: statement_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  accounts::registerAccountRebuilds(s);
  if (args[0] == "regen" && (args.size() == 5 || args.size() == 6)) {
    const int year = std::stoi(args[3]);
    const int times = std::stoi(args[4]);
    const bool stray = args.size() == 6 && args[5] == "stray";
    for (int i = 0; i < times; ++i) {
      if (stray) {
        inventory::OpenedTable t(s, "ORVACPYG", "ORVACPGX", "PyGX", true);
        if (!t.isOpen() || !t.area().appendBlank() || !t.area().put("CONCEPTO", expr::Value("RESTO")) ||
            !t.area().commit())
          return 1;
      }
      statement::RegenerationOutcome out = statement::regenerate(s, year);
      if (!out.status) {
        std::cerr << "statement_worker: " << out.status.toString() << '\n';
        return 1;
      }
    }
    return 0;
  }
  if (args[0] == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    return r.failed + r.running == 0 ? 0 : 1;
  }
  std::cerr << "statement_worker: orden desconocida " << args[0] << '\n';
  return 2;
}
