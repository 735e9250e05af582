// The worker process of the cheques' crash tests: another workstation of
// the installation DIR.
//
//   cheques_worker series DIR TERMINAL CODE APPLIES TOTAL COUNT FIRSTNUMBER
//       registers a monthly series of received cheques for CODE from
//       31-01-2024 (numbers FIRSTNUMBER upwards, bank "BANCO UNO").
//   cheques_worker deposit DIR TERMINAL CODE NUMBER...
//       deposits those received cheques of CODE on 31-03-2024.
//   cheques_worker recover DIR TERMINAL
//       completes the postings left open in the company.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through a posting. Exit code 0 when the
// posting was made, 1 when it was refused.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "cheques/logic/deposit.h"
#include "cheques/logic/series_posting.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;

expr::Date D(int y, int m, int d) { return *expr::Date::fromYmd(y, m, d); }

int series(datastore::Session& s, const std::vector<std::string>& a) {
  cheques::SeriesRequest r;
  r.total = *expr::Number::parse(a[5]);
  r.count = std::stoi(a[6]);
  r.bank = "BANCO UNO";
  r.base = D(2024, 1, 31);
  r.appliesTo = a[4];
  r.code = a[3];
  auto rows = cheques::GENERASERIE(s.ui, r);
  if (!rows) return 1;
  const int first = std::stoi(a[7]);
  for (std::size_t i = 0; i < rows->size(); ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "%08d", first + static_cast<int>(i));
    (*rows)[i].number = b;
  }
  cheques::SeriesEntry e{a[3], r.base, std::string(cheques::kDetailLead) + a[4], a[4], r.total, *rows};
  return cheques::GRABACHEQ(s, cheques::receivedCheques(), e) ? 0 : 1;
}

int deposit(datastore::Session& s, const std::vector<std::string>& a) {
  std::vector<cheques::DepositCheque> selection;
  for (std::size_t i = 4; i < a.size(); ++i) selection.push_back({a[i], "", expr::Number(), a[3]});
  return cheques::GENERADEP(s, cheques::receivedCheques(), D(2024, 3, 31), selection).posted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: cheques_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  accounts::registerAccountRebuilds(s);
  if (args[0] == "series" && args.size() == 8) return series(s, args);
  if (args[0] == "deposit" && args.size() >= 5) return deposit(s, args);
  if (args[0] == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    return r.failed + r.running == 0 ? 0 : 1;
  }
  std::cerr << "cheques_worker: orden desconocida " << args[0] << '\n';
  return 2;
}
