// The worker process of the data store's multi-process tests: another
// workstation (or a process that dies) in the installation DIR.
//
//   datastore_worker post DIR TERMINAL TAG AMOUNT1 AMOUNT2   the sample receipt
//   datastore_worker recover DIR TERMINAL                    complete open postings
//   datastore_worker hold DIR TERMINAL FILE MODE             ABRIR the table, hold it
//   datastore_worker semaphore DIR TERMINAL                  SEMLOCK, hold it
//   datastore_worker enter DIR TERMINAL                      enter the company, stay
//   datastore_worker crea DIR TERMINAL KEY TABLE             CREA_FIC(KEY, TABLE, G_CAMINO)
//   datastore_worker lock DIR TERMINAL FILE RECNO            lock one record, hold it
//
// Holding commands print "ready" and wait until standard input closes.
// The crash hook (ORV_CRASH_AFTER_WRITES) ends the process with code 86.
#include <iostream>
#include <string>

#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/table_upgrade.h"
#include "datastore/logic/terminals.h"
#include "expr/runtime.h"
#include "sample_accounts.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;

void holdUntilStdinCloses() {
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

int run(datastore::Session& s, const std::vector<std::string>& a) {
  const std::string& cmd = a[0];
  if (cmd == "post" && a.size() == 6) {
    tables::Status st = datastore::sample::postReceipt(s, a[3], a[4], a[5]);
    if (!st) std::cerr << st.toString() << '\n';
    return st ? 0 : 1;
  }
  if (cmd == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    for (const std::string& l : r.lines) std::cout << l << '\n';
    return r.failed + r.running == 0 ? 0 : 1;
  }
  if (cmd == "hold" && a.size() == 5) {
    if (!datastore::ABRIR(s, "Held", a[3], a[4])) return 1;
    holdUntilStdinCloses();
    return 0;
  }
  if (cmd == "lock" && a.size() == 5) {
    if (!datastore::ABRIR(s, "Held", a[3], "S")) return 1;
    tables::WorkArea* area = s.ws.find("Held");
    if (!area->lockRecord(static_cast<std::uint32_t>(std::stoul(a[4])))) return 1;
    holdUntilStdinCloses();
    return 0;
  }
  if (cmd == "semaphore") {
    int h = datastore::SEMLOCK(s, 5);
    if (h < 0) return 1;
    holdUntilStdinCloses();
    return 0;
  }
  if (cmd == "enter") {
    if (!datastore::markTerminalActive(s)) return 1;
    holdUntilStdinCloses();
    return 0;
  }
  if (cmd == "crea" && a.size() == 5) {
    tables::Status st = datastore::CREA_FIC(s, a[3], a[4], s.companyFolder());
    if (!st) std::cerr << st.toString() << '\n';
    return st ? 0 : 1;
  }
  std::cerr << "datastore_worker: orden desconocida " << cmd << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: datastore_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  datastore::sample::selectCompany(s, args[2]);
  datastore::sample::registerRebuilds(s);
  return run(s, args);
}
