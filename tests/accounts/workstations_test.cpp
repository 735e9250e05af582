// Several workstations at once, as real processes: receipts posted for the
// same client at the same moment get distinct voucher numbers and leave
// accumulators and running balances equal to a recalculation; a
// workstation that dies part way through a receipt leaves a journal that
// the next company selection completes, with the accounts rebuilt.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "accounts/logic/recalculation.h"
#include "accounts_fixture.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/text_util.h"

// The workers get the test's whole environment, with the extra entries added after it.
extern char** environ;

namespace orv::accounts::testing {
namespace {

// A pid or descriptor of -1 means the worker never started.
struct Worker {
  pid_t pid = -1;
  int out = -1;
};

// The child's stdout becomes the write end of a pipe, and the child closes the read end. If the
// pipe fails, the returned Worker has pid -1 and no descriptor. If only the spawn fails, pid is -1
// but the read end is still returned.
Worker startWorker(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> all = {ORV_ACCOUNTS_WORKER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `all`, so `all` must live until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Worker w;
  if (posix_spawn(&w.pid, ORV_ACCOUNTS_WORKER, &fa, nullptr, argv.data(), envp.data()) != 0) w.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  w.out = fds[0];
  return w;
}

// Reads the worker's output to the end and waits for it; the exit code.
int finish(Worker& w, std::string& output) {
  char buf[4096];
  ssize_t n;
  while ((n = ::read(w.out, buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
  ::close(w.out);
  int status = 0;
  ::waitpid(w.pid, &status, 0);
  // A worker ended by a signal counts as -1, which never equals a real exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WorkstationsTest : public AccountsTest {
 protected:
  // Each terminal number gives its own folder name, e.g. 3 gives "TERMINAL.003", so every worker
  // posts from a terminal of its own.
  std::vector<std::string> receiptArgs(int terminal, int count, const char* amount) {
    return {"receipts", dir().string(), "TERMINAL.00" + std::to_string(terminal), "CLIE", "MP1",
            std::to_string(count), amount, "FC 00000001"};
  }
};

TEST_F(WorkstationsTest, SimultaneousReceiptsGetDistinctVouchers) {
  constexpr int kWorkers = 4;
  constexpr int kEach = 6;
  addCounterparty(clientAccounts(), "MP1", "CLIENTE COMPARTIDO");
  postInvoice(clientAccounts(), "MP1", "00000001", "1000.00", D(2024, 1, 1));
  // The test's own tables are closed before the workers start posting to the same files.
  ws.closeAll();
  std::vector<Worker> workers;
  // 4 workers post 6 receipts of 1.25 each: 24 receipts, 30.00 in all, against the 1000.00
  // invoice, which leaves 970.00.
  for (int i = 0; i < kWorkers; ++i) workers.push_back(startWorker(receiptArgs(i + 2, kEach, "1.25")));
  std::multiset<std::string> vouchers;
  for (Worker& w : workers) {
    ASSERT_GT(w.pid, 0);
    std::string out;
    EXPECT_EQ(finish(w, out), 0) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) vouchers.insert(line);
  }
  ASSERT_EQ(vouchers.size(), static_cast<std::size_t>(kWorkers * kEach));
  // The multiset keeps duplicates, so a smaller set would mean two workers printed the same
  // voucher.
  EXPECT_EQ(std::set<std::string>(vouchers.begin(), vouchers.end()).size(), vouchers.size());
  // With 24 vouchers taken from 1, the next number left in the sequence is 25.
  EXPECT_EQ(sequenceNumber("CI"), "00000025");

  const auto moves = movementsOf(clientAccounts(), "MP1");
  ASSERT_EQ(moves.size(), static_cast<std::size_t>(kWorkers * kEach + 1));
  std::set<std::string> comprobas;
  // Starts at 1 to skip the invoice's movement; each receipt movement must have a voucher of its
  // own.
  for (std::size_t i = 1; i < moves.size(); ++i) comprobas.insert(moves[i].comproba);
  EXPECT_EQ(comprobas.size(), moves.size() - 1);
  EXPECT_EQ(moves.back().sldAcum, N("970.00"));
  const Accumulator acc = accumulatorOf(clientAccounts(), "MP1");
  EXPECT_EQ(acc.debito, N("1000.00"));
  EXPECT_EQ(acc.credito, N("30.00"));
  EXPECT_EQ(acc.saldo, N("970.00"));

  // A recalculation from the movements must leave the accounts exactly as the concurrent postings
  // did.
  const std::string posted = snapshot(clientAccounts());
  ASSERT_TRUE(ACTUSALDOS(*s, clientAccounts()));
  EXPECT_EQ(snapshot(clientAccounts()), posted);
}

class DeadWorkstation : public WorkstationsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeadWorkstation, ReceiptCompletedByRecovery) {
  addCounterparty(clientAccounts(), "MP1", "CLIENTE");
  postInvoice(clientAccounts(), "MP1", "00000001", "1000.00", D(2024, 1, 1));
  ws.closeAll();
  // The worker is made to crash at the one site named by the parameter, after one write.
  Worker w = startWorker(receiptArgs(2, 1, "25.00"),
                         {"ORV_CRASH_AFTER_WRITES=1", std::string("ORV_CRASH_SITES=") + GetParam()});
  std::string out;
  ASSERT_EQ(finish(w, out), datastore::kCrashExitCode) << out;

  // The test's own session completes the journal the dead worker left behind.
  datastore::RecoveryReport r = datastore::recoverOpenPostings(*s);
  EXPECT_EQ(r.completed, 1) << (r.lines.empty() ? "" : r.lines.front());
  const auto moves = movementsOf(clientAccounts(), "MP1");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(datastore::trimRight(moves[1].comproba), "IN 00000001");
  // 1000.00 minus the single receipt of 25.00 gives 975.00.
  EXPECT_EQ(moves[1].sldAcum, N("975.00"));
  const Accumulator acc = accumulatorOf(clientAccounts(), "MP1");
  EXPECT_EQ(acc.credito, N("25.00"));
  EXPECT_EQ(acc.saldo, N("975.00"));
  // The next number is 2, so the voucher number was taken exactly once, even across the crash.
  EXPECT_EQ(sequenceNumber("CI"), "00000002");
  // Completing again changes nothing.
  EXPECT_EQ(datastore::recoverOpenPostings(*s).completed, 0);
  const std::string recovered = snapshot(clientAccounts());
  ASSERT_TRUE(ACTUSALDOS(*s, clientAccounts()));
  EXPECT_EQ(snapshot(clientAccounts()), recovered);
}

INSTANTIATE_TEST_SUITE_P(Sites, DeadWorkstation,
                         ::testing::Values("posting:journal", "posting:sequence", "posting:append",
                                           "posting:commit"),
                         [](const auto& info) {
                           // Each test is named after the text following the colon, e.g.
                           // "posting:append" gives "append".
                           std::string n = info.param;
                           return n.substr(n.find(':') + 1);
                         });

}  // namespace
}  // namespace orv::accounts::testing
