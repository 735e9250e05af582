// Production orders of other workstations (real processes): one killed
// right after each of its writes leaves, after the recovery, the whole
// order (number, order record, movements, stock) or, killed before its
// journal was written, none of it; two run at once on the same components
// cannot both take what is there for one. A recomputation then changes
// nothing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_recompute.h"
#include "inventory/logic/stock_row.h"
#include "inventory/logic/transaction.h"
#include "numbering/logic/document_sequences.h"
#include "production/logic/production_tables.h"
#include "production_fixture.h"
#include "tables/work_area.h"
#include "test_books.h"

// The parent environment is copied from here into every worker.
extern char** environ;

namespace orv::production::testing {
namespace {

namespace fs = std::filesystem;

// Spawns the worker binary with argv[0] set to its own path. The child gets this process's
// environment without any ORV_CRASH_ variable, plus extraEnv, so only the crash settings a test
// passes take effect. Returns -1 when the spawn fails.
pid_t startWorker(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> all = {ORV_PRODUCTION_WORKER};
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
  pid_t pid = -1;
  if (posix_spawn(&pid, ORV_PRODUCTION_WORKER, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Returns the exit code, or -1 when no process was started or it did not exit normally (for
// example, killed by a signal).
int waitWorker(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runWorker(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  return waitWorker(startWorker(args, extraEnv));
}

// The books of one copy of the installation, seen by a workstation of this
// process, after the postings left open were completed.
struct Books {
  // Uses a terminal of its own, apart from the workers' terminals, and completes the open postings
  // before any snapshot is taken. s is declared after rt, ws and ui, so those members are already
  // built when s is initialised with them.
  explicit Books(const fs::path& dir) : s(rt, ws, ui, dir) {
    accounts::testing::selectCompany(s, "TERMINAL.009");
    inventory::registerInventoryRebuilds(s);
    datastore::recoverOpenPostings(s);
  }
  // Movements (without their posting time), stock rows, orders and the next number.
  std::string snapshot() {
    std::ostringstream out;
    {
      inventory::StockTables t(s, true);
      const inventory::TransactionFields tf(t.transactions());
      tables::WorkArea& tr = t.transactions();
      for (tables::Status st = tr.goTop(); st && !tr.eof(); st = tr.skip(1)) {
        const inventory::Transaction x = tf.read(tr);
        out << x.noParte << '|' << x.tipo << '|' << x.numero << '|' << x.bod << '|' << x.cantidad.format(2) << '|'
            << x.costoTot.format(2) << '|' << x.qexist.format(2) << '|' << x.vexist.format(2) << '\n';
      }
      tables::WorkArea& a = t.accumulations();
      const inventory::StockRowFields af(a);
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const inventory::StockRow r = af.read(a);
        out << datastore::trimRight(a.get("NO_PARTE")->text()) << '=' << r.qsaldo.format(2) << '/'
            << r.vsaldo.format(2) << '/' << r.cstPromd.format(6);
        for (const auto& b : r.bod) out << '/' << b.format(2);
        out << '\n';
      }
    }
    // The order file can be absent, for example in a copy where no order has been posted.
    if (fs::exists(fs::path(s.programDir) / "EMP00001" / kOrderFile)) {
      auto area = ws.open((fs::path(s.programDir) / "EMP00001" / kOrderFile).string(), "ORD", {});
      if (area) {
        for (tables::Status st = (*area)->goTop(); st && !(*area)->eof(); st = (*area)->skip(1))
          out << "orden " << (*area)->get("ORDEN_PROD")->text() << ' ' << (*area)->get("NO_PARTE")->text() << '\n';
        ws.close((*area)->number());
      }
    }
    out << "siguiente " << numbering::INICIDOC(s, "OP") << '\n';
    return out.str();
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

// untouched and whole are the two acceptable states. After a worker is killed after its n-th
// write, recovery must give one of them, and a recomputation must then leave the snapshot as it
// is.
TEST_F(ProductionTest, OrderKilledAfterEachWriteIsWholeOrNothing) {
  ASSERT_TRUE(ensureOrderTable(*s));
  ws.closeAll();
  const std::string untouched = Books(dir()).snapshot();
  // Arguments: books directory (filled in by argsFor), terminal, product, quantity, exit warehouse
  // and entry warehouse.
  const std::vector<std::string> produce = {"produce", "", "TERMINAL.002", "P", "4", "1", "2"};
  auto argsFor = [&](const fs::path& books) {
    std::vector<std::string> a = produce;
    a[1] = books.string();
    return a;
  };
  const fs::path clean = dir().string() + "-clean";
  accounts::testing::copyInstallation(dir(), clean);
  // An uncrashed run on a separate copy gives the whole order to compare against.
  ASSERT_EQ(runWorker(argsFor(clean)), 0);
  const std::string whole = Books(clean).snapshot();
  fs::remove_all(clean);
  ASSERT_NE(whole, untouched);

  int crashes = 0;
  bool sawWhole = false;
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE("muere tras la escritura " + std::to_string(n));
    const fs::path run = dir().string() + "-run" + std::to_string(n);
    accounts::testing::copyInstallation(dir(), run);
    // ORV_CRASH_SITES limits the crash counting to the posting.
    const int rc = runWorker(argsFor(run), {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n), "ORV_CRASH_SITES=posting"});
    EXPECT_TRUE(rc == 0 || rc == datastore::kCrashExitCode) << rc;
    {
      Books books(run);
      const std::string recovered = books.snapshot();
      EXPECT_TRUE(recovered == whole || recovered == untouched) << recovered;
      sawWhole = sawWhole || recovered == whole;
      const inventory::RecomputeOutcome rec = inventory::recomputeStock(books.s);
      EXPECT_TRUE(rec.status) << rec.status.toString();
      EXPECT_EQ(books.snapshot(), recovered);
    }
    fs::remove_all(run);
    // A normal exit means the worker finished before the n-th write, so larger counts have nothing
    // left to cut.
    if (rc != datastore::kCrashExitCode) break;
    ++crashes;
  }
  // The journal, the sequence, the order record, three movements, three
  // stock rows, the commit and the journal's removal.
  EXPECT_GE(crashes, 8);
  EXPECT_TRUE(sawWhole);
}

// Two real processes post orders of 3 P each against a limit of 5, taking exit warehouse 1 for
// both and different entry warehouses.
TEST_F(ProductionTest, TwoWorkstationsAtOnceCannotBothTakeTheComponents) {
  ASSERT_TRUE(ensureOrderTable(*s));
  ws.closeAll();
  // Each asks for 3 of a limit of 5: whichever comes second finds 2 left.
  const pid_t a = startWorker({"produce", dir().string(), "TERMINAL.002", "P", "3", "1", "2"});
  const pid_t b = startWorker({"produce", dir().string(), "TERMINAL.003", "P", "3", "1", "3"});
  const int rcA = waitWorker(a);
  const int rcB = waitWorker(b);
  EXPECT_EQ((rcA == 0) + (rcB == 0), 1) << rcA << " " << rcB;
  // Together with the line before, one worker exits with 0 and the other with 1, a refusal rather
  // than a crash.
  EXPECT_EQ(rcA + rcB, 1);
  Books books(dir());
  const std::string after = books.snapshot();
  EXPECT_NE(after.find("orden 00000001 P"), std::string::npos) << after;
  EXPECT_NE(after.find("siguiente 00000002"), std::string::npos) << after;
  // Only one order consumed C1: 10 - 3 × 2 = 4 units are left, at 3.00 each, which gives 12.00.
  EXPECT_NE(after.find("C1=4.00/12.00"), std::string::npos) << after;
  const inventory::RecomputeOutcome rec = inventory::recomputeStock(books.s);
  EXPECT_TRUE(rec.status) << rec.status.toString();
  EXPECT_EQ(books.snapshot(), after);
}

}  // namespace
}  // namespace orv::production::testing
