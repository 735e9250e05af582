// Several workstations posting invoices for the same products and client
// at once, as real processes, one of them killed right after each write of
// its posting: after the recovery every invoice is whole (header, both
// transactions, receivable) or absent, the numbers are unique and without
// gaps but for the annulled ones, the stock rows say what the transactions
// say, and the balances equal a recalculation.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/fault_injection.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_check.h"
#include "sales_fixture.h"
#include "tables/work_area.h"
#include "test_books.h"

extern char** environ;

namespace orv::sales::testing {
namespace {

namespace fs = std::filesystem;

struct Worker {
  pid_t pid = -1;
  int out = -1;
};

Worker start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> all = {ORV_SALES_WORKER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ORV_CRASH_", 0) != 0) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Worker w;
  if (posix_spawn(&w.pid, ORV_SALES_WORKER, &fa, nullptr, argv.data(), envp.data()) != 0) w.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  w.out = fds[0];
  return w;
}

int finish(Worker& w, std::string* output = nullptr) {
  char buf[4096];
  ssize_t n;
  std::string text;
  while ((n = ::read(w.out, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(w.out);
  int status = 0;
  ::waitpid(w.pid, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The books of one copy of the installation, seen by a workstation of this process.
struct Books {
  explicit Books(const fs::path& dir) : s(rt, ws, ui, dir) {
    accounts::testing::selectCompany(s, "TERMINAL.009");
    inventory::registerInventoryRebuilds(s);
    accounts::registerAccountRebuilds(s);
  }
  // The receivables and balances as text.
  std::string accounts() {
    accounts::AccountTables t(s, accounts::clientAccounts(), true);
    std::ostringstream out;
    for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
      out << m.codigo << '|' << m.numero << '|' << m.monto.format(2) << '|' << m.sldAcum.format(2) << '\n';
    tables::WorkArea& a = t.accumulators();
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      out << accounts::textOf(a, "CODIGO") << '=' << accounts::numberOf(a, "DEBITO").format(2) << '\n';
    return out.str();
  }
  // Every invoice whole, numbers unique and without gaps but for annulled
  // ones; returns how many invoices there are.
  int expectWholeInvoices() {
    std::map<std::string, std::string> types;  // number -> TIPO
    std::map<std::string, expr::Number> totals;
    {
      inventory::OpenedTable h(s, "ORVTRVTS", "ORVTRVTX", "ChVt", true);
      tables::WorkArea& a = h.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const std::string n = datastore::trimRight(accounts::textOf(a, "NUMERO"));
        EXPECT_EQ(types.count(n), 0u) << "número repetido " << n;
        types[n] = accounts::textOf(a, "TIPO");
        totals[n] = accounts::numberOf(a, "TOTAL_VTA");
      }
    }
    std::map<std::string, int> lines;
    {
      inventory::StockTables t(s, true);
      tables::WorkArea& a = t.transactions();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
        if (accounts::textOf(a, "TIPO") == "FC") ++lines[datastore::trimRight(accounts::textOf(a, "NUMERO"))];
    }
    std::map<std::string, expr::Number> receivable;
    {
      accounts::AccountTables t(s, accounts::clientAccounts(), true);
      for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
        receivable[datastore::trimRight(m.numero)] = receivable[datastore::trimRight(m.numero)] + m.monto;
    }
    int invoices = 0, expected = 1;
    for (const auto& [n, tipo] : types) {
      EXPECT_EQ(std::stoi(n), expected++) << "hueco antes de " << n;
      if (tipo == "AN") continue;
      ++invoices;
      EXPECT_EQ(tipo, "FC") << n;
      EXPECT_EQ(lines[n], 2) << n;
      EXPECT_EQ(receivable[n], totals[n]) << n;
    }
    for (const auto& [n, count] : lines) EXPECT_EQ(types.count(n), 1u) << "líneas sin factura " << n;
    for (const auto& [n, amount] : receivable) EXPECT_EQ(types.count(n), 1u) << "cuenta sin factura " << n;
    // The stock rows say what the transactions say; the balances equal a recalculation.
    inventory::StockTables t(s, true);
    const inventory::StockCheckReport check = inventory::checkStock(t.transactions(), t.accumulations());
    EXPECT_TRUE(check.ok()) << (check.differences.empty() ? check.status.toString() : check.differences[0]);
    const std::string before = this->accounts();
    EXPECT_TRUE(accounts::ACTUSALDOS(s, accounts::clientAccounts()));
    EXPECT_EQ(this->accounts(), before);
    return invoices;
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

class WorkstationsTest : public SalesTest {
 protected:
  void SetUp() override {
    addClient("CLI001", "FERRETERIA EL TORNILLO", 30, "A");
    addPricedProduct("P1", "TORNILLO", "A", "16", "100.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "50.00");
    stockUp("P1", "100", "6000.00");
    stockUp("P2", "100", "2000.00");
    ws.closeAll();
  }
  std::vector<std::string> args(const std::string& what, const fs::path& dir, int terminal,
                                const std::string& count = {}) {
    std::vector<std::string> a = {what, dir.string(), "TERMINAL.00" + std::to_string(terminal)};
    if (!count.empty()) a.push_back(count);
    return a;
  }
};

TEST_F(WorkstationsTest, SimultaneousInvoicesTakeEveryNumberOnce) {
  std::vector<Worker> workers;
  for (int t = 1; t <= 3; ++t) workers.push_back(start(args("post", dir(), t, "4")));
  workers.push_back(start(args("annul", dir(), 4)));
  std::string all;
  for (Worker& w : workers) {
    std::string out;
    EXPECT_EQ(finish(w, &out), 0) << out;
    all += out;
  }
  Books books(dir());
  EXPECT_EQ(books.expectWholeInvoices(), 12);
  const inventory::StockRow p1 = rowOf("P1");
  EXPECT_EQ(p1.qsaldo, N("88"));
  EXPECT_EQ(rowOf("P2").qsaldo, N("76"));
  EXPECT_EQ(fvNumber(), "00000014");
}

TEST_F(WorkstationsTest, InvoiceKilledAfterEachWriteIsWholeAfterRecovery) {
  int crashes = 0;
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE("muere tras la escritura " + std::to_string(n));
    const fs::path run = dir().string() + "-run" + std::to_string(n);
    accounts::testing::copyInstallation(dir(), run);
    Worker a = start(args("post", run, 1, "2"));
    Worker killed =
        start(args("post", run, 2, "1"), {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n), "ORV_CRASH_SITES=posting"});
    Worker b = start(args("post", run, 3, "2"));
    EXPECT_EQ(finish(a), 0);
    EXPECT_EQ(finish(b), 0);
    const int rc = finish(killed);
    EXPECT_TRUE(rc == 0 || rc == datastore::kCrashExitCode) << rc;
    {
      Books books(run);
      datastore::RecoveryReport r = datastore::recoverOpenPostings(books.s);
      EXPECT_EQ(r.failed, 0);
      EXPECT_EQ(books.expectWholeInvoices(), 5);
    }
    fs::remove_all(run);
    if (rc != datastore::kCrashExitCode) break;
    ++crashes;
  }
  // The journal, the sequence, two writes per appended row (two
  // transactions, the header, the receivable), the commit and the journal's removal.
  EXPECT_GE(crashes, 10);
}

}  // namespace
}  // namespace orv::sales::testing
