// Real processes: a backup taken while two other workstations post receipts
// restores to books that pass the company check (tables and indexes sound,
// every receipt whole: its number taken, its movement and its accumulator,
// balances equal to a recalculation); and the headless commands of the
// real program, "orvanex --backup" and "orvanex --restore", end to end.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "accounts/logic/recalculation.h"
#include "accounts_fixture.h"
#include "backup/logic/restore.h"
#include "backup_test_support.h"
#include "companies/logic/company_register.h"
#include "tables/integrity.h"
#include "tables/work_area.h"

extern char** environ;

namespace orv::backup {
namespace {

namespace fs = std::filesystem;

struct Process {
  pid_t pid = -1;
  int out = -1;
};

Process start(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Process p;
  if (posix_spawn(&p.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  p.out = fds[0];
  return p;
}

// One line of the process's output (blocking); "" at its end.
std::string readLine(Process& p) {
  std::string line;
  char c;
  while (::read(p.out, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int finish(Process& p, std::string& output) {
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p.out, buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
  ::close(p.out);
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& args, std::string& output) {
  Process p = start(args);
  if (p.pid <= 0) return -1;
  return finish(p, output);
}

// The accounts tests' company, registered in the installation as EMP00001.
class BackupWhilePosting : public accounts::testing::AccountsTest {
 protected:
  void SetUp() override {
    auto reg = companies::openRegister(*s);
    ASSERT_TRUE(reg);
    ASSERT_TRUE((*reg)->appendBlank());
    companies::CompanyRow row;
    row.code = "00001";
    row.camino = "EMP00001";
    row.name = "LIBROS EN USO";
    row.nit = "800900";
    row.start = expr::Value(*expr::Date::fromYmd(2024, 1, 1));
    ASSERT_TRUE(companies::writeRegisterRow(**reg, row));
    ASSERT_TRUE((*reg)->commit());
    ws.close(companies::kRegisterAlias);
    ASSERT_TRUE(installBackupList(dir()));
    dest_ = testing::uniqueDir("orv-dest-posting");
    fs::create_directories(dest_);
  }
  void TearDown() override { fs::remove_all(dest_); }
  fs::path dest_;
};

TEST_F(BackupWhilePosting, TheArchiveHoldsEveryReceiptWholeOrNotAtAll) {
  addCounterparty(accounts::clientAccounts(), "MP1", "CLIENTE COMPARTIDO");
  postInvoice(accounts::clientAccounts(), "MP1", "00000001", "100000.00", accounts::testing::D(2024, 1, 1));
  ws.closeAll();
  std::vector<Process> workers;
  for (int w = 2; w <= 3; ++w)
    workers.push_back(start({ORV_ACCOUNTS_WORKER, "receipts", dir().string(), "TERMINAL.00" + std::to_string(w),
                             "CLIE", "MP1", "60", "1.00", "FC 00000001"}));
  for (Process& w : workers) ASSERT_GT(w.pid, 0);
  ASSERT_FALSE(readLine(workers[0]).empty());  // postings are under way

  SilentMeter meter;
  const bool saved = backupCompany(*s, "EMP00001", dest_.string(), meter);
  for (Process& w : workers) {
    std::string out;
    EXPECT_EQ(finish(w, out), 0) << out;
  }
  ASSERT_TRUE(saved) << (ui.log().empty() ? "" : ui.log().back());

  ASSERT_EQ(restoreArchive(*s, dest_ / "EMP00001.PK1", meter), RestoreOutcome::Restored)
      << (ui.log().empty() ? "" : ui.log().back());
  const tables::IntegrityReport report = tables::checkFolder(rt, (dir() / "EMP00001").string());
  EXPECT_TRUE(report.ok()) << (report.issues.empty() ? "" : report.issues[0].file + ": " + report.issues[0].message);

  const auto moves = movementsOf(accounts::clientAccounts(), "MP1");
  ASSERT_GE(moves.size(), 1u);
  const int receipts = static_cast<int>(moves.size()) - 1;
  RecordProperty("receipts_in_backup", receipts);
  char next[16];
  std::snprintf(next, sizeof next, "%08d", receipts + 1);
  EXPECT_EQ(sequenceNumber("CI"), next);
  const accounts::testing::Accumulator acc = accumulatorOf(accounts::clientAccounts(), "MP1");
  EXPECT_EQ(acc.credito, expr::Number::fromInt(receipts));
  EXPECT_EQ(acc.saldo, accounts::testing::N("100000.00") - expr::Number::fromInt(receipts));
  const std::string restored = snapshot(accounts::clientAccounts());
  ASSERT_TRUE(accounts::ACTUSALDOS(*s, accounts::clientAccounts()));
  EXPECT_EQ(snapshot(accounts::clientAccounts()), restored);
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::installationWithCompany();
    ASSERT_FALSE(dir_.empty());
    dest_ = testing::uniqueDir("orv-dest-cmd");
    fs::create_directories(dest_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fs::remove_all(dest_);
  }
  fs::path dir_, dest_;
};

TEST_F(CommandTest, BackupAndRestoreWithTheRealProgram) {
  std::string out;
  ASSERT_EQ(run({ORVANEX, "--backup", dir_.string(), "EMP00001", dest_.string()}, out), 0) << out;
  EXPECT_NE(out.find("Copia terminada. Ficheros respaldados en " + (dest_ / "EMP00001.PK1").string()), std::string::npos)
      << out;
  ASSERT_TRUE(fs::exists(dest_ / "EMP00001.PK1"));

  // Into an installation without the company: restored and registered.
  const fs::path other = testing::emptyInstallation();
  ASSERT_FALSE(other.empty());
  out.clear();
  EXPECT_EQ(run({ORVANEX, "--restore", other.string(), (dest_ / "EMP00001.PK1").string()}, out), 0) << out;
  const auto reg = companies::testing::rowsOf(other / "ContEmpr.Ini");
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].at("EMPRESA"), "COMERCIAL ANDINA");
  out.clear();
  EXPECT_EQ(run({ORVANEX, "--check", (other / "EMP00001").string()}, out), 0) << out;

  // Over the company itself.
  out.clear();
  EXPECT_EQ(run({ORVANEX, "--restore", dir_.string(), (dest_ / "EMP00001.PK1").string()}, out), 0) << out;
  fs::remove_all(other);
}

TEST_F(CommandTest, FailuresEndWithANonZeroCode) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  testing::writeFile(dest_ / "EMP00001.PK1", "not an archive at all, and too short to be one");
  testing::writeFile(dir_ / "EMP00001" / "KBSemaph", std::string(1, '\0'));  // a company in use has one
  const std::vector<Case> cases = {
      {{"--backup", dir_.string(), "EMP00009", dest_.string()}, 1},
      {{"--backup", dir_.string(), "EMP00001", (dest_ / "falta").string()}, 2},
      {{"--backup", dir_.string(), "EMP00001"}, 2},
      {{"--restore", dir_.string(), (dest_ / "EMP00001.PK1").string()}, 1},
      {{"--restore", dir_.string(), (dest_ / "nada.PK1").string()}, 2},
  };
  const auto before = testing::folderContents(dir_ / "EMP00001");
  for (const Case& c : cases) {
    std::vector<std::string> args{ORVANEX};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(run(args, out), c.code) << c.args[0] << " " << c.args.back() << "\n" << out;
  }
  EXPECT_EQ(testing::folderContents(dir_ / "EMP00001"), before);
}

}  // namespace
}  // namespace orv::backup
