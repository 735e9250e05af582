// Several real processes on one table with a multi-tag index: appends,
// replaces and a counter incremented under the record lock, all at once.
// Afterwards nothing is lost or torn, every tag equals a fresh rebuild (the
// integrity check) and the counter equals the number of increments. Also the
// share-mode refusals between processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>

#include "expr/runtime.h"
#include "tables/integrity.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_dir.h"
#include "worker_record.h"

// posix_spawn takes an environment array; passing environ gives each worker this process's
// environment.
extern char** environ;

namespace orv::tables {
namespace {

using expr::Value;
using testing::TestDir;

// Starts the program at ORV_TABLES_WORKER with the given arguments and its standard output sent to
// `out`, without waiting for it; returns the child's pid, or -1 when the spawn fails.
pid_t spawnWorker(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  std::string exe = ORV_TABLES_WORKER;
  argv.push_back(exe.data());
  // argv needs non-const char pointers, so the arguments are copied into strings that stay alive
  // until posix_spawn returns.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptor 1 in the child is opened on the output file and truncated first, so each run leaves
  // only its own lines.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs one worker to the end; returns what it printed.
std::string runWorker(const std::vector<std::string>& args, const TestDir& dir) {
  // Every call reuses the same file name and relies on O_TRUNC to clear it, so calls must run one
  // after another, as they do here.
  std::string out = dir.file("solo.out");
  pid_t pid = spawnWorker(args, out);
  EXPECT_GT(pid, 0);
  int status = 0;
  // Waiting first makes sure the worker has finished writing its output before it is read.
  waitpid(pid, &status, 0);
  return slurp(out);
}

class MultiProcess : public ::testing::Test {
 protected:
  // One table with four tags in a single .cdx file, plus record 1 as the shared counter that the
  // workers increment; the area is closed before any worker starts.
  void SetUp() override {
    table_ = dir_.file("trinv.dbf");
    index_ = dir_.file("trinvx.cdx");
    ASSERT_TRUE(createTable(table_, {{"TIPO", 'C', 2, 0}, {"NUMERO", 'C', 6, 0}, {"NO_PARTE", 'C', 10, 0},
                                     {"FEC_TRA", 'D', 8, 0}, {"CHECK", 'C', 8, 0}, {"CONTADOR", 'N', 10, 0},
                                     {"NOTA", 'M', 10, 0}}));
    auto a = ws_.open(table_, "TRAN");
    ASSERT_TRUE(a);
    WorkArea& w = **a;
    ASSERT_TRUE(w.createTag(index_, {"TIPONUMERO", "TIPO+NUMERO", "!Deleted()"}));
    ASSERT_TRUE(w.createTag(index_, {"PRODFECTRA", "NO_PARTE+dtos(FEC_TRA)", "!Deleted()"}));
    ASSERT_TRUE(w.createTag(index_, {"FECTRA", "dtos(FEC_TRA)", "!Deleted()"}));
    ASSERT_TRUE(w.createTag(index_, {"NUMTIPO", "NUMERO+TIPO", "!Deleted()"}));
    ASSERT_TRUE(w.appendBlank());  // record 1: the counter
    ASSERT_TRUE(w.put("TIPO", Value("CT")));
    ASSERT_TRUE(w.unlockAll());
    ASSERT_TRUE(ws_.close("TRAN"));
  }

  TestDir dir_;
  expr::Runtime rt_;
  Workspace ws_{rt_};
  std::string table_, index_;
};

TEST_F(MultiProcess, ConcurrentWritersLoseAndTearNothing) {
  constexpr int kWorkers = 4;
  constexpr int kIterations = 1500;
  std::vector<pid_t> pids;
  // Every worker is started before any is waited on, so their appends and replaces overlap.
  for (int id = 1; id <= kWorkers; ++id)
    pids.push_back(spawnWorker({table_, index_, std::to_string(id), std::to_string(kIterations)},
                               dir_.file("w" + std::to_string(id) + ".out")));
  for (std::size_t i = 0; i < pids.size(); ++i) {
    ASSERT_GT(pids[i], 0);
    int status = 0;
    waitpid(pids[i], &status, 0);
    std::string out = slurp(dir_.file("w" + std::to_string(i + 1) + ".out"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // Each worker must exit with 0 and print the iteration count twice.
    EXPECT_EQ(out, "ok " + std::to_string(kIterations) + " " + std::to_string(kIterations) + "\n");
  }

  OpenOptions opt;
  opt.indexes = {index_};
  auto a = ws_.open(table_, "TRAN", opt);
  ASSERT_TRUE(a);
  WorkArea& w = **a;
  ASSERT_TRUE(w.setOrder(0));
  // With 4 workers and 1500 iterations: 1 counter record plus 6000 appended rows gives 6001
  // records.
  EXPECT_EQ(*w.recCount(), 1u + kWorkers * kIterations);
  ASSERT_TRUE(w.goTo(1));
  // The counter reaches 6000 only if no increment was lost between its read and its write.
  EXPECT_EQ(w.get("CONTADOR")->number().toInt(), kWorkers * kIterations);
  std::map<std::string, int> seen;
  for (std::uint32_t r = 2; r <= *w.recCount(); ++r) {
    ASSERT_TRUE(w.goTo(r));
    std::string tipo = w.get("TIPO")->text(), numero = w.get("NUMERO")->text();
    // CHECK is recomputed from the row's other fields; a mismatch means the row mixes bytes from
    // different writes.
    std::string check = testing::WorkerRow::checkOf(tipo, numero, w.get("NO_PARTE")->text(),
                                                    w.get("FEC_TRA")->date().dtos(), w.get("NOTA")->text());
    EXPECT_EQ(w.get("CHECK")->text(), check) << "registro " << r << " torn";
    ++seen[tipo + numero];
  }
  // 6000 distinct TIPO+NUMERO keys, each seen exactly once, means no append was lost or
  // duplicated.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWorkers * kIterations));
  for (const auto& [k, n] : seen) EXPECT_EQ(n, 1) << k;
  ASSERT_TRUE(ws_.closeAll());

  IntegrityReport r;
  // Every tag in the index is compared with the table's records once all areas are closed.
  checkTable(rt_, table_, {index_}, r);
  for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
}

TEST_F(MultiProcess, ExclusiveAndSharedOpensRefuseEachOtherAcrossProcesses) {
  OpenOptions ex;
  ex.share = ShareMode::Exclusive;
  {
    auto a = ws_.open(table_, "MIA", ex);
    ASSERT_TRUE(a);
    // While this process holds the table exclusively, the worker's shared and exclusive opens are
    // both refused.
    EXPECT_EQ(runWorker({table_, index_, "9", "abrir-S"}, dir_), "ocupada\n");
    EXPECT_EQ(runWorker({table_, index_, "9", "abrir-E"}, dir_), "ocupada\n");
    ASSERT_TRUE(ws_.close("MIA"));
  }
  auto s = ws_.open(table_, "MIA");
  ASSERT_TRUE(s);
  // A shared open here still admits another shared open but refuses an exclusive one.
  EXPECT_EQ(runWorker({table_, index_, "9", "abrir-S"}, dir_), "abierta\n");
  EXPECT_EQ(runWorker({table_, index_, "9", "abrir-E"}, dir_), "ocupada\n");
}

}  // namespace
}  // namespace orv::tables
