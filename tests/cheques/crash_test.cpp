// A series posting and a deposit killed right after each of their writes,
// by another workstation (a real process): after the recovery the books
// hold the whole posting, with running balances and accumulators equal to
// a recalculation.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/recalculation.h"
#include "cheques_fixture.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"
#include "test_books.h"

extern char** environ;

namespace orv::cheques::testing {
namespace {

namespace fs = std::filesystem;
using accounts::clientAccounts;

int runWorker(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> all = {ORV_CHEQUES_WORKER};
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
  if (posix_spawn(&pid, ORV_CHEQUES_WORKER, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The books of one copy of the installation, seen by a workstation of this process.
struct Books {
  explicit Books(const fs::path& dir) : s(rt, ws, ui, dir) {
    accounts::testing::selectCompany(s, "TERMINAL.009");
    accounts::registerAccountRebuilds(s);
  }
  // Every movement (but the time in a conversion's voucher) and accumulator row of the clients.
  std::string snapshot() {
    accounts::AccountTables t(s, clientAccounts());
    std::ostringstream out;
    for (const accounts::Movement& m : accounts::readShownMovements(t.movements()))
      out << m.codigo << '|' << m.tip << '|' << m.numero << '|' << m.monto.format(2) << '|' << m.sldAcum.format(2)
          << '\n';
    tables::WorkArea& a = t.accumulators();
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      out << accounts::textOf(a, "CODIGO") << '=' << accounts::numberOf(a, "DEBITO").format(2) << '/'
          << accounts::numberOf(a, "CREDITO").format(2) << '\n';
    return out.str();
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

class CrashTest : public ChequesTest {
 protected:
  void SetUp() override {
    addCounterparty(clientAccounts(), "CLC", "CLIENTE C");
    postInvoice(clientAccounts(), "CLC", "00000001", "900.00", D(2024, 1, 10));
  }

  // Runs `args` in a copy of the books killed after write n = 1, 2, ...
  // until one run completes; after each crash the copy is recovered and
  // must hold the whole posting (`expected`, the books of a run that was
  // not killed). Returns how many runs were killed.
  int crashEveryWrite(const std::vector<std::string>& args) {
    ws.closeAll();
    const fs::path clean = dir().string() + "-clean";
    accounts::testing::copyInstallation(dir(), clean);
    std::vector<std::string> whole = args;
    whole.insert(whole.begin() + 1, {clean.string(), "TERMINAL.002"});
    EXPECT_EQ(runWorker(whole), 0);
    const std::string expected = Books(clean).snapshot();
    fs::remove_all(clean);
    int crashes = 0;
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE("muere tras la escritura " + std::to_string(n));
      const fs::path run = dir().string() + "-run" + std::to_string(n);
      accounts::testing::copyInstallation(dir(), run);
      std::vector<std::string> a = args;
      a.insert(a.begin() + 1, {run.string(), "TERMINAL.002"});
      const int rc = runWorker(a, {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n), "ORV_CRASH_SITES=posting"});
      EXPECT_TRUE(rc == 0 || rc == datastore::kCrashExitCode) << rc;
      {
        Books books(run);
        datastore::recoverOpenPostings(books.s);
        const std::string recovered = books.snapshot();
        EXPECT_EQ(recovered, expected);
        EXPECT_TRUE(accounts::ACTUSALDOS(books.s, clientAccounts()));
        EXPECT_EQ(books.snapshot(), recovered);
      }
      fs::remove_all(run);
      if (rc != datastore::kCrashExitCode) break;
      ++crashes;
    }
    return crashes;
  }
};

TEST_F(CrashTest, SeriesPostingIsWholeAfterRecovery) {
  // The journal, two writes per appended movement (conversion and three
  // cheques), the commit and the journal's removal.
  EXPECT_GE(crashEveryWrite({"series", "CLC", "FC00000001", "900.00", "3", "501"}), 11);
}

TEST_F(CrashTest, DepositIsWholeAfterRecovery) {
  ASSERT_TRUE(registerSeries(receivedCheques(), series("CLC", "FC00000001", "900.00", 3, D(2024, 1, 31),
                                                       D(2024, 1, 31), 501)));
  // The journal, two writes per deposit movement, the commit and the journal's removal.
  EXPECT_GE(crashEveryWrite({"deposit", "CLC", "00000501", "00000502"}), 7);
}

}  // namespace
}  // namespace orv::cheques::testing
