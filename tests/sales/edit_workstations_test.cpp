// Corrections as real processes: two workstations registering corrections
// of the same invoice at once (one registers, the other is told and writes
// nothing), and a correction killed after each write of its posting (after
// the recovery the books hold the old invoice or the corrected one, whole,
// with stock rows and balances that a recomputation leaves as they are).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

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
#include "inventory/logic/stock_recompute.h"
#include "sales/logic/sales_functions.h"
#include "sales_fixture.h"
#include "tables/work_area.h"
#include "test_books.h"

extern char** environ;

namespace orv::sales::testing {
namespace {

namespace fs = std::filesystem;
using expr::Value;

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
  std::vector<std::string> all = {ORV_EDIT_WORKER};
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
  if (posix_spawn(&w.pid, ORV_EDIT_WORKER, &fa, nullptr, argv.data(), envp.data()) != 0) w.pid = -1;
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

// The books of a copy of the installation, seen by a workstation of this process.
struct Books {
  explicit Books(const fs::path& dir) : s(rt, ws, ui, dir) {
    accounts::testing::selectCompany(s, "TERMINAL.009");
    inventory::registerInventoryRebuilds(s);
    accounts::registerAccountRebuilds(s);
  }
  std::string accounts() {
    accounts::AccountTables t(s, accounts::clientAccounts(), true);
    std::string out;
    for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
      out += m.codigo + '|' + m.tip + '|' + m.numero + '|' + m.monto.format(2) + '|' + m.sldAcum.format(2) + '\n';
    tables::WorkArea& a = t.accumulators();
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      out += accounts::textOf(a, "CODIGO") + '=' + accounts::numberOf(a, "DEBITO").format(2) + '\n';
    return out;
  }
  // Invoice `number` whole: one header, its P1 quantity (returned), its
  // receivable equal to its total; the stock rows agree with the
  // transactions and the balances with a recalculation.
  expr::Number expectWhole(const std::string& number) {
    int found = 0;
    expr::Number total;
    {
      inventory::OpenedTable h(s, "ORVTRVTS", "ORVTRVTX", "ChVt", true);
      tables::WorkArea& a = h.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
        if (datastore::trimRight(accounts::textOf(a, "NUMERO")) == number) {
          ++found;
          total = accounts::numberOf(a, "TOTAL_VTA");
        }
    }
    EXPECT_EQ(found, 1);
    expr::Number p1, sum;
    int lines = 0;
    {
      inventory::StockTables t(s, true);
      tables::WorkArea& a = t.transactions();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        if (datastore::trimRight(accounts::textOf(a, "NUMERO")) != number || accounts::textOf(a, "TIPO") != "FC")
          continue;
        ++lines;
        if (datastore::trimRight(accounts::textOf(a, "NO_PARTE")) == "P1") p1 = accounts::numberOf(a, "CANTIDAD");
      }
    }
    EXPECT_EQ(lines, 2);
    // 3 × 100 or 5 × 100 (A, 16 %) and 4 × 50 (B, 8 %).
    EXPECT_EQ(total, p1 == expr::Number::fromInt(5) ? N("796.00") : N("564.00")) << p1.format(2);
    int movements = 0;
    {
      accounts::AccountTables t(s, accounts::clientAccounts(), true);
      for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
        if (datastore::trimRight(m.numero) == number) {
          ++movements;
          EXPECT_EQ(m.monto, total);
        }
    }
    EXPECT_EQ(movements, 1);
    inventory::StockTables t(s, true);
    const inventory::StockCheckReport check = inventory::checkStock(t.transactions(), t.accumulations());
    EXPECT_TRUE(check.ok()) << (check.differences.empty() ? check.status.toString() : check.differences[0]);
    ws.closeAll();
    const inventory::RecomputeOutcome r = inventory::recomputeStock(s);
    EXPECT_TRUE(r.status) << r.status.toString();
    EXPECT_EQ(r.rowsWritten, 0);
    EXPECT_EQ(r.transactionsRewritten, 0);
    const std::string before = accounts();
    EXPECT_TRUE(accounts::ACTUSALDOS(s, accounts::clientAccounts()));
    EXPECT_EQ(accounts(), before);
    return p1;
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

class EditWorkstationsTest : public SalesTest {
 protected:
  void SetUp() override {
    addClient("CLI001", "FERRETERIA EL TORNILLO", 30, "A");
    addPricedProduct("P1", "TORNILLO", "A", "16", "100.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "50.00");
    stockUp("P1", "100", "6000.00");
    stockUp("P2", "100", "2000.00");
    for (int i = 0; i < 2; ++i) {
      openInvoice();
      header("CLI001", D(2024, 3, 15 + i), true);
      line("P1", "3");
      line("P2", "4");
      ASSERT_TRUE(invoice->GRABAVTA(false).posted);
    }
    setScreenInvoice(*s, nullptr);
    invoice.reset();
    ws.closeAll();
  }
};

TEST_F(EditWorkstationsTest, TwoWorkstationsCorrectingOneInvoice) {
  const fs::path barrier = dir().string() + "-barrera";
  fs::create_directories(barrier);
  Worker a = start({"edit", dir().string(), "TERMINAL.001", "00000001", "5", barrier.string()});
  Worker b = start({"edit", dir().string(), "TERMINAL.002", "00000001", "5", barrier.string()});
  for (int i = 0; i < 6000; ++i) {
    if (fs::exists(barrier / "loaded-TERMINAL.001") && fs::exists(barrier / "loaded-TERMINAL.002")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ofstream(barrier / "go") << "1";
  std::string outA, outB;
  EXPECT_EQ(finish(a, &outA), 0) << outA;
  EXPECT_EQ(finish(b, &outB), 0) << outB;
  // One registered, the other was told and wrote nothing.
  EXPECT_EQ((outA == "ok\n") + (outB == "ok\n"), 1) << outA << outB;
  EXPECT_EQ((outA == "replaced\n") + (outB == "replaced\n"), 1) << outA << outB;
  Books books(dir());
  EXPECT_EQ(books.expectWhole("00000001"), N("5"));
  EXPECT_EQ(books.expectWhole("00000002"), N("3"));
  EXPECT_EQ(rowOf("P1").qsaldo, N("92"));
  fs::remove_all(barrier);
}

TEST_F(EditWorkstationsTest, CorrectionKilledAfterEachWriteIsOldOrNewAfterRecovery) {
  int crashes = 0;
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE("muere tras la escritura " + std::to_string(n));
    const fs::path run = dir().string() + "-run" + std::to_string(n);
    accounts::testing::copyInstallation(dir(), run);
    Worker killed = start({"edit", run.string(), "TERMINAL.002", "00000001", "5"},
                          {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n), "ORV_CRASH_SITES=posting"});
    const int rc = finish(killed);
    EXPECT_TRUE(rc == 0 || rc == datastore::kCrashExitCode) << rc;
    {
      Books books(run);
      datastore::RecoveryReport r = datastore::recoverOpenPostings(books.s);
      EXPECT_EQ(r.failed, 0);
      const expr::Number p1 = books.expectWhole("00000001");
      EXPECT_TRUE(p1 == N("3") || p1 == N("5")) << p1.format(2);
      books.expectWhole("00000002");
    }
    fs::remove_all(run);
    if (rc != datastore::kCrashExitCode) break;
    ++crashes;
  }
  // The journal, two stock rows, the deletions, the appends, the receivable
  // rows, the commit and the journal's removal.
  EXPECT_GE(crashes, 10);
}

}  // namespace
}  // namespace orv::sales::testing
