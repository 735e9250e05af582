// The worker process of the accounts' multi-workstation tests: another
// workstation of the installation DIR.
//
//   accounts_worker receipts DIR TERMINAL KIND CODE COUNT AMOUNT DOCUMENT
//       posts COUNT receipts (KIND "CLIE") or payments ("PROV") of AMOUNT
//       against DOCUMENT ("FC 00000001") of CODE, one voucher each, and
//       prints each voucher number on a line of its own.
//   accounts_worker recover DIR TERMINAL
//       completes the postings left open in the company.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through a posting.
#include <iostream>
#include <string>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/receipts.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;

int receipts(datastore::Session& s, const std::vector<std::string>& a) {
  const accounts::AccountKind* kind = accounts::accountKindOf(a[3]);
  if (!kind) return 2;
  const int count = std::stoi(a[5]);
  const expr::Number amount = *expr::Number::parse(a[6]);
  const expr::Date date = *expr::Date::fromYmd(2024, 3, 1);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    accounts::ReceiptRequest r{a[4], {{a[7], expr::Number(), amount, date, ""}}, "Abono", date};
    auto voucher = accounts::postReceipt(s, *kind, r);
    if (voucher)
      std::cout << *voucher << std::endl;
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: accounts_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  accounts::registerAccountRebuilds(s);
  if (args[0] == "receipts" && args.size() == 8) return receipts(s, args);
  if (args[0] == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    return r.failed + r.running == 0 ? 0 : 1;
  }
  std::cerr << "accounts_worker: orden desconocida " << args[0] << '\n';
  return 2;
}
