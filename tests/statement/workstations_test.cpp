// Two workstations (real processes) regenerating the statement at the same
// moment, while this one reads the rows: every read sees the five rows
// whole and the end holds one correct set. A regeneration killed right
// after each of its writes is completed by the recovery into the same rows.
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/table_wait.h"
#include "statement_fixture.h"
#include "tables/work_area.h"

extern char** environ;

namespace orv::statement::testing {
namespace {

namespace fs = std::filesystem;
using accounts::clientAccounts;

pid_t startWorker(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> all = {ORV_STATEMENT_WORKER};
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
  if (posix_spawn(&pid, ORV_STATEMENT_WORKER, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

int waitWorker(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool exited(pid_t pid, int& code) {
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r != pid) return false;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

class WorkstationsTest : public StatementTest {
 protected:
  void SetUp() override {
    addCounterparty(clientAccounts(), "CLA", "CLIENTE A");
    addProduct("P1");
    postPurchase("CE", "C1", "00000000", "P1", "10", "500.00", D(2024, 1, 5));
    postSale("FC", "00000001", "CLA", "P1", "2", "300.00", D(2024, 2, 2), "348.00");
    postSale("FE", "00000002", "00000000", "P1", "3", "420.00", D(2024, 3, 9));
    pay(clientAccounts(), "CLA", "FC 00000001", "348.00", D(2024, 4, 1));
    ASSERT_TRUE(GENBASEPYG(*s));
    expected_ = snapshot();
    ASSERT_FALSE(expected_.empty());
  }

  // A stray row beside the five: the next regeneration replaces them all.
  void addStrayRow() {
    inventory::OpenedTable t(*s, "ORVACPYG", "ORVACPGX", "PyGX", true);
    ASSERT_TRUE(t.isOpen());
    ASSERT_TRUE(t.area().appendBlank());
    t.area().put("CONCEPTO", expr::Value("COBROS"));
    t.area().put("TIPO", expr::Value("1F"));
    t.area().put("ENE_PG", expr::Value(N("1.00")));
    ASSERT_TRUE(t.area().commit());
  }

  // The rows as read under the lock, as comparable text.
  std::string snapshot() {
    auto rows = readGeneratedRows(*s);
    if (!rows) return "error: " + rows.status().toString();
    std::string out;
    for (const GeneratedRowData& r : *rows) {
      out += r.name + "|" + r.tipo;
      for (const expr::Number& n : r.months) out += "|" + n.format(2);
      out += "\n";
    }
    return out;
  }

  // How many live rows of the five concepts the table holds, read under its lock.
  int generatedRowsHeld() {
    inventory::OpenedTable t(*s, "ORVACPYG", "ORVACPGX", "PyGY", true);
    if (!t.isOpen() || !waitTableLock(*s, t.area())) return -1;
    int n = 0;
    for (tables::Status st = t.area().goTop(); st && !t.area().eof(); st = t.area().skip(1)) {
      const std::string name = datastore::trimRight(t.area().get("CONCEPTO")->text());
      for (const GeneratedRowName& g : generatedRows())
        if (name == g.name) ++n;
    }
    t.area().unlockAll();
    return n;
  }

  std::string expected_;
};

TEST_F(WorkstationsTest, TwoWorkstationsRegeneratingAtOnceEndWithOneSetOfRows) {
  // Each regeneration of the two workers deletes the rows and appends them afresh.
  const pid_t a = startWorker({"regen", dir().string(), "TERMINAL.002", "2024", "15", "stray"});
  const pid_t b = startWorker({"regen", dir().string(), "TERMINAL.003", "2024", "15", "stray"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  int codeA = -1, codeB = -1, reads = 0;
  bool doneA = false, doneB = false;
  while (!(doneA && doneB)) {
    if (!doneA) doneA = exited(a, codeA);
    if (!doneB) doneB = exited(b, codeB);
    // Whatever moment this workstation reads at, it sees the five rows, once each.
    EXPECT_EQ(generatedRowsHeld(), 5) << "read " << reads;
    EXPECT_EQ(snapshot(), expected_) << "read " << reads;
    ++reads;
  }
  EXPECT_EQ(codeA, 0);
  EXPECT_EQ(codeB, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(liveRows(), 5);
  EXPECT_EQ(snapshot(), expected_);
}

TEST_F(WorkstationsTest, ARegenerationKilledAfterEachWriteIsCompletedByTheRecovery) {
  const fs::path pristine = dir().parent_path() / (dir().filename().string() + "-pristine");
  fs::copy(dir(), pristine, fs::copy_options::recursive);
  int crashed = 0;
  for (int n = 1; n <= 40; ++n) {
    ws.closeAll();
    fs::remove_all(dir());
    fs::copy(pristine, dir(), fs::copy_options::recursive);
    addStrayRow();
    const int code = waitWorker(startWorker({"regen", dir().string(), "TERMINAL.002", "2024", "1"},
                                            {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n)}));
    if (code == 0) break;  // the regeneration had fewer writes than n
    ASSERT_EQ(code, 86) << "after write " << n;
    ++crashed;
    ASSERT_EQ(waitWorker(startWorker({"recover", dir().string(), "TERMINAL.004"})), 0) << "after write " << n;
    // Cut before its journal: nothing changed (the five and the stray row); after: completed whole.
    const int live = liveRows();
    EXPECT_TRUE(live == 5 || live == 6) << "after write " << n << ": " << live;
    EXPECT_EQ(snapshot(), expected_) << "after write " << n;
  }
  EXPECT_GT(crashed, 3);
  std::error_code ec;
  fs::remove_all(pristine, ec);
}

}  // namespace
}  // namespace orv::statement::testing
