// Several workstations posting purchases and transfers of the same
// products at once, as real processes, one of them killed right after each
// write of its posting: after the recovery every purchase and transfer is
// whole (header, transactions, supplier prices, payable) or absent, each
// supplier has one price row per product, the stock rows say what the
// transactions say, and the payable balances equal a recalculation.
// Corrections of a posted purchase as real processes: two workstations
// registering corrections of the same purchase at once (one registers, the
// other is told and writes nothing), and a correction killed after each
// write (after the recovery the purchase is the old one or the corrected
// one, whole, and the recomputations change nothing).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/fault_injection.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_functions.h"
#include "purchasing/logic/purchase_functions.h"
#include "purchasing/logic/supplier_prices.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_check.h"
#include "inventory/logic/stock_recompute.h"
#include "purchase_fixture.h"
#include "tables/work_area.h"
#include "test_books.h"

extern char** environ;

namespace orv::purchasing::testing {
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
  std::vector<std::string> all = {ORV_PURCHASING_WORKER};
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
  if (posix_spawn(&w.pid, ORV_PURCHASING_WORKER, &fa, nullptr, argv.data(), envp.data()) != 0) w.pid = -1;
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

struct Books {
  explicit Books(const fs::path& dir) : s(rt, ws, ui, dir) {
    accounts::testing::selectCompany(s, "TERMINAL.009");
    inventory::registerInventoryRebuilds(s);
    accounts::registerAccountRebuilds(s);
    purchasing::registerPurchaseRebuilds(s);
  }
  std::string payables() {
    accounts::AccountTables t(s, accounts::supplierAccounts(), true);
    std::ostringstream out;
    for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
      out << m.codigo << '|' << m.numero << '|' << m.monto.format(2) << '|' << m.sldAcum.format(2) << '\n';
    tables::WorkArea& a = t.accumulators();
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      out << accounts::textOf(a, "CODIGO") << '=' << accounts::numberOf(a, "CREDITO").format(2) << '\n';
    return out.str();
  }
  // Every purchase and transfer whole; returns {purchases, transfers}.
  std::pair<int, int> expectWholeDocuments() {
    std::map<std::string, expr::Number> purchases;  // number -> TOTAL_CMP
    {
      inventory::OpenedTable h(s, "ORVTRCMP", "ORVTRCMX", "ChCm", true);
      tables::WorkArea& a = h.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const std::string n = datastore::trimRight(accounts::textOf(a, "NUMERO"));
        EXPECT_EQ(purchases.count(n), 0u) << "compra repetida " << n;
        purchases[n] = accounts::numberOf(a, "TOTAL_CMP");
      }
    }
    std::map<std::string, int> purchaseLines, sent, received;
    std::map<std::string, expr::Number> sentCost, receivedCost;
    {
      inventory::StockTables t(s, true);
      tables::WorkArea& a = t.transactions();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const std::string tipo = accounts::textOf(a, "TIPO");
        const std::string n = datastore::trimRight(accounts::textOf(a, "NUMERO"));
        const expr::Number cost = accounts::numberOf(a, "COSTO_TOT");
        if (tipo == "CC") ++purchaseLines[n];
        if (tipo == "TS") ++sent[n], sentCost[n] = sentCost[n] + cost;
        if (tipo == "TE") ++received[n], receivedCost[n] = receivedCost[n] + cost;
      }
    }
    std::map<std::string, expr::Number> payable;
    {
      accounts::AccountTables t(s, accounts::supplierAccounts(), true);
      for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
        payable[datastore::trimRight(m.numero)] = payable[datastore::trimRight(m.numero)] + m.monto;
    }
    for (const auto& [n, total] : purchases) {
      EXPECT_EQ(purchaseLines[n], 2) << n;
      EXPECT_EQ(payable[n], total) << n;
    }
    for (const auto& [n, count] : purchaseLines) EXPECT_EQ(purchases.count(n), 1u) << "líneas sin compra " << n;
    for (const auto& [n, amount] : payable) EXPECT_EQ(purchases.count(n), 1u) << "cuenta sin compra " << n;
    for (const auto& [n, count] : sent) {
      EXPECT_EQ(count, 2) << n;
      EXPECT_EQ(received[n], 2) << n;
      EXPECT_EQ(sentCost[n], receivedCost[n]) << n;
    }
    EXPECT_EQ(received.size(), sent.size());
    // One price row per supplier and product.
    {
      inventory::OpenedTable p(s, "ORVPRPRV", "ORVPRPVX", "ChPp", true);
      std::set<std::string> keys;
      tables::WorkArea& a = p.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const std::string key = accounts::textOf(a, "PROV_CLI") + accounts::textOf(a, "NO_PARTE");
        EXPECT_TRUE(keys.insert(key).second) << "precio repetido " << key;
      }
      if (!purchases.empty()) {
        EXPECT_EQ(keys.size(), 2u);
      }
    }
    inventory::StockTables t(s, true);
    const inventory::StockCheckReport check = inventory::checkStock(t.transactions(), t.accumulations());
    EXPECT_TRUE(check.ok()) << (check.differences.empty() ? check.status.toString() : check.differences[0]);
    const std::string before = payables();
    EXPECT_TRUE(accounts::ACTUSALDOS(s, accounts::supplierAccounts()));
    EXPECT_EQ(payables(), before);
    return {static_cast<int>(purchases.size()), static_cast<int>(sent.size())};
  }
  // The unit cost of P1 in purchase `number`, the same in its transaction,
  // its header's total (P1 × 2 at that cost, class A 16 %, and P2 × 1 at
  // 30.00, class B 8 %), its payable and, for the supplier's latest
  // purchase, the supplier's price row; and a stock recomputation that
  // changes nothing.
  expr::Number p1CostOf(const std::string& number, bool latest) {
    expr::Number cost, total;
    {
      inventory::StockTables t(s, true);
      tables::WorkArea& a = t.transactions();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
        if (datastore::trimRight(accounts::textOf(a, "NUMERO")) == number &&
            datastore::trimRight(accounts::textOf(a, "NO_PARTE")) == "P1")
          cost = (accounts::numberOf(a, "COSTO_TOT") / N("2")).round(2);
    }
    {
      inventory::OpenedTable h(s, "ORVTRCMP", "ORVTRCMX", "ChCm", true);
      tables::WorkArea& a = h.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
        if (datastore::trimRight(accounts::textOf(a, "NUMERO")) == number) total = accounts::numberOf(a, "TOTAL_CMP");
    }
    EXPECT_EQ(total, (cost * N("2.32") + N("32.40")).round(2)) << number;
    expr::Number payable;
    {
      accounts::AccountTables t(s, accounts::supplierAccounts(), true);
      for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
        if (datastore::trimRight(m.numero) == number) payable = m.monto;
    }
    EXPECT_EQ(payable, total) << number;
    {
      inventory::OpenedTable p(s, "ORVPRPRV", "ORVPRPVX", "ChPp", true);
      tables::WorkArea& a = p.area();
      int rows = 0;
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
        if (datastore::trimRight(accounts::textOf(a, "NO_PARTE")) == "P1" &&
            datastore::trimRight(accounts::textOf(a, "NUMERO")) == number) {
          ++rows;
          EXPECT_EQ(accounts::numberOf(a, "COSTO_UNI"), cost) << number;
        }
      EXPECT_EQ(rows, latest ? 1 : 0) << number;
    }
    ws.closeAll();
    const inventory::RecomputeOutcome r = inventory::recomputeStock(s);
    EXPECT_TRUE(r.status) << r.status.toString();
    EXPECT_EQ(r.rowsWritten, 0);
    EXPECT_EQ(r.transactionsRewritten, 0);
    return cost;
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

class WorkstationsTest : public PurchaseTest {
 protected:
  void SetUp() override {
    addSupplier("PRV001", "DISTRIBUIDORA ANDINA", 30);
    addClassProduct("P1", "TORNILLO", "A", "16");
    addClassProduct("P2", "TUERCA", "B", "8");
    stockUp("P1", "100", "1000.00");
    stockUp("P2", "100", "3000.00");
    ws.closeAll();
  }
  static std::vector<std::string> purchase(const fs::path& dir, int terminal, int count) {
    return {"purchase", dir.string(), "TERMINAL.00" + std::to_string(terminal), std::to_string(count)};
  }
  static std::vector<std::string> transfer(const fs::path& dir, int terminal, int count) {
    return {"document", "TRANSF", dir.string(), "TERMINAL.00" + std::to_string(terminal), std::to_string(count)};
  }
};

TEST_F(WorkstationsTest, SimultaneousPurchasesAndTransfersAreWhole) {
  std::vector<Worker> workers;
  for (int t = 1; t <= 2; ++t) workers.push_back(start(purchase(dir(), t, 3)));
  workers.push_back(start(transfer(dir(), 3, 3)));
  for (Worker& w : workers) {
    std::string out;
    EXPECT_EQ(finish(w, &out), 0) << out;
  }
  Books books(dir());
  const auto [purchases, transfers] = books.expectWholeDocuments();
  EXPECT_EQ(purchases, 6);
  EXPECT_EQ(transfers, 3);
  const inventory::StockRow p1 = rowOf("P1");
  EXPECT_EQ(p1.qsaldo, N("112"));
  EXPECT_EQ(p1.bod[2], N("3"));
  EXPECT_EQ(rowOf("P2").bod[2], N("6"));
}

TEST_F(WorkstationsTest, PostingsKilledAfterEachWriteAreWholeAfterRecovery) {
  for (const bool transfers : {false, true}) {
    int crashes = 0;
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(std::string(transfers ? "transferencia" : "compra") + " muere tras la escritura " +
                   std::to_string(n));
      const fs::path run = dir().string() + "-run" + std::to_string(n);
      accounts::testing::copyInstallation(dir(), run);
      Worker other = start(transfers ? purchase(run, 1, 2) : transfer(run, 1, 2));
      const std::vector<std::string> crash = {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n),
                                              "ORV_CRASH_SITES=posting"};
      Worker killed = start(transfers ? transfer(run, 2, 1) : purchase(run, 2, 1), crash);
      Worker same = start(transfers ? transfer(run, 3, 1) : purchase(run, 3, 1));
      EXPECT_EQ(finish(other), 0);
      EXPECT_EQ(finish(same), 0);
      const int rc = finish(killed);
      EXPECT_TRUE(rc == 0 || rc == datastore::kCrashExitCode) << rc;
      {
        Books books(run);
        datastore::RecoveryReport r = datastore::recoverOpenPostings(books.s);
        EXPECT_EQ(r.failed, 0);
        const auto [purchases, moved] = books.expectWholeDocuments();
        const int killedKind = transfers ? moved : purchases;  // the killed one whole or absent
        EXPECT_TRUE(killedKind == 1 || killedKind == 2) << killedKind;
        EXPECT_EQ(transfers ? purchases : moved, 2);
      }
      fs::remove_all(run);
      if (rc != datastore::kCrashExitCode) break;
      ++crashes;
    }
    EXPECT_GE(crashes, 6);
  }
}

}  // namespace
}  // namespace orv::purchasing::testing

namespace orv::purchasing::testing {
namespace {

// Two purchases of PRV001 posted (P1 × 2 at 10.00, P2 × 1 at 30.00); the
// second is the latest, so the supplier's price rows record it.
class EditWorkstationsTest : public WorkstationsTest {
 protected:
  void SetUp() override {
    WorkstationsTest::SetUp();
    for (const char* number : {"F-1", "F-2"}) {
      openPurchase();
      header(number, "PRV001", D(2024, 3, 1), true);
      line("P1", "2", "10.00");
      line("P2", "1", "30.00");
      ASSERT_TRUE(invoice->GRABACMP().posted) << (ui.log().empty() ? "" : ui.log().back());
    }
    setScreenPurchase(*s, nullptr);
    invoice.reset();
    ws.closeAll();
  }
  static std::vector<std::string> edit(const fs::path& dir, int terminal, const char* cost,
                                       const std::string& barrier = {}) {
    std::vector<std::string> args = {"edit", dir.string(), "TERMINAL.00" + std::to_string(terminal), "F-2", cost};
    if (!barrier.empty()) args.push_back(barrier);
    return args;
  }
};

TEST_F(EditWorkstationsTest, TwoWorkstationsCorrectingOnePurchase) {
  const fs::path barrier = dir().string() + "-barrera";
  fs::create_directories(barrier);
  Worker a = start(edit(dir(), 1, "12.00", barrier.string()));
  Worker b = start(edit(dir(), 2, "13.00", barrier.string()));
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
  EXPECT_EQ(books.expectWholeDocuments().first, 2);
  EXPECT_EQ(books.p1CostOf("F-2", true), N(outA == "ok\n" ? "12.00" : "13.00"));
  EXPECT_EQ(books.p1CostOf("F-1", false), N("10.00"));
  EXPECT_EQ(rowOf("P1").qsaldo, N("104"));
  fs::remove_all(barrier);
}

TEST_F(EditWorkstationsTest, CorrectionKilledAfterEachWriteIsOldOrNewAfterRecovery) {
  int crashes = 0;
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE("muere tras la escritura " + std::to_string(n));
    const fs::path run = dir().string() + "-run" + std::to_string(n);
    accounts::testing::copyInstallation(dir(), run);
    Worker killed = start(edit(run, 2, "12.00"), {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n),
                                                  "ORV_CRASH_SITES=posting"});
    const int rc = finish(killed);
    EXPECT_TRUE(rc == 0 || rc == datastore::kCrashExitCode) << rc;
    {
      Books books(run);
      datastore::RecoveryReport r = datastore::recoverOpenPostings(books.s);
      EXPECT_EQ(r.failed, 0);
      EXPECT_EQ(books.expectWholeDocuments().first, 2);
      const expr::Number cost = books.p1CostOf("F-2", true);
      EXPECT_TRUE(cost == N("10.00") || cost == N("12.00")) << cost.format(2);
      if (rc == 0) {
        EXPECT_EQ(cost, N("12.00"));
      }
      EXPECT_EQ(books.p1CostOf("F-1", false), N("10.00"));
    }
    fs::remove_all(run);
    if (rc != datastore::kCrashExitCode) break;
    ++crashes;
  }
  // The journal, the stock rows, the price rows, the deletions, the appends,
  // the payable rows, the commit and the journal's removal.
  EXPECT_GE(crashes, 10);
}

}  // namespace
}  // namespace orv::purchasing::testing
