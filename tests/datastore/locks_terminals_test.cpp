// Record locks, the company semaphore and the terminal activity table, with
// other workstations as real processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/record_locks.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/terminals.h"
#include "datastore_fixture.h"
#include "sample_accounts.h"

namespace orv::datastore {
namespace {

namespace fs = std::filesystem;
using testing::DatastoreTest;
using testing::Worker;

class CompanyTest : public DatastoreTest {
 protected:
  void SetUp() override {
    // Each test starts from a copy of the sample books, working in EMP00001 as TERM1.
    testing::copyTree(testing::sampleBooks(), dir());
    sample::selectCompany(s, "TERM1");
  }
  char semaphoreByte() {
    // Reads the first byte of the company's semaphore file; the tests expect '%' while it is held
    // and '\0' after release.
    std::ifstream f(dir() / "EMP00001" / "KBSemaph", std::ios::binary);
    char c = '?';
    f.get(c);
    return c;
  }
  // Sets this company's kbUsers rows: terminal -> ACTIVO.
  void setUsers(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Opened exclusively ("E") to append rows for other terminals, then closed.
    ASSERT_TRUE(ABRIR(s, "Usr", "EMP00001\\kbUsers.dbf", "E"));
    tables::WorkArea& u = area("Usr");
    for (const auto& [terminal, activo] : rows) {
      u.appendBlank();
      u.put("TERMINAL", expr::Value(terminal));
      u.put("ACTIVO", expr::Value(activo));
    }
    ws.close(u.number());
  }
  std::string activoOf(const std::string& terminal) {
    EXPECT_TRUE(ABRIR(s, "Usr", "EMP00001\\kbUsers.dbf", "S"));
    std::string out;
    tables::WorkArea& u = area("Usr");
    for (u.goTop(); !u.eof(); u.skip(1))
      if (u.get("TERMINAL")->text().rfind(terminal, 0) == 0) out = u.get("ACTIVO")->text();
    ws.close(u.number());
    return out;
  }
};

TEST_F(CompanyTest, RecLockShowsOneAlertPerFailedAttempt) {
  // The worker locks record 1 of the movements table and prints "ready" while it holds the lock.
  Worker other({"lock", dir().string(), "TERM2", "EMP00001\\OrvTrCob.dbf", "1"});
  ASSERT_EQ(other.readLine(), "ready");
  ASSERT_TRUE(ABRIR(s, "Movi", "EMP00001\\OrvTrCob.dbf", "S"));
  area("Movi").goTo(1);
  // Three attempts at the held record give two "Registro bloqueado" alerts and one final "no está
  // disponible" message.
  EXPECT_FALSE(REC_LOCK(s, 3));
  int alerts = 0;
  for (const std::string& line : ui.log())
    alerts += line == "message|Atención.....|Registro bloqueado en Movi. Por favor espere ...";
  EXPECT_EQ(alerts, 2);
  EXPECT_TRUE(ui.logContains("message|Atención.....!!!|Registro no está disponible."));
  EXPECT_FALSE(PROTEGER(s, 2)) << "one attempt at the table lock";
  area("Movi").goTo(2);
  // Record 2 is not held by the worker, so it locks at once.
  EXPECT_TRUE(REC_LOCK(s, 0));
  DESPROTEGER(s);
  EXPECT_EQ(other.finish(), 0);
  area("Movi").goTo(1);
  // After the worker exits, its locks are gone and the table lock succeeds on the first attempt.
  EXPECT_TRUE(PROTEGER(s, 1));
  EXPECT_TRUE(area("Movi").tableLocked());
  DESPROTEGER(s);
  EXPECT_FALSE(area("Movi").tableLocked());
}

TEST_F(CompanyTest, SemlockCreatesTheFileAndMarksItWhileHeld) {
  // The sample books have no semaphore file; SEMLOCK creates it.
  ASSERT_FALSE(fs::exists(dir() / "EMP00001" / "KBSemaph"));
  EXPECT_TRUE(SEMCHECK(s));
  const int h = SEMLOCK(s);
  ASSERT_GT(h, 0);
  EXPECT_EQ(semaphoreByte(), '%');
  EXPECT_FALSE(SEMCHECK(s));
  SEMUNLOCK(s, h);
  EXPECT_EQ(semaphoreByte(), '\0');
  EXPECT_TRUE(SEMCHECK(s));
}

// The holder's open file is the lock: while another workstation holds the
// semaphore nobody gets it; when that process dies it is free again, though
// its "%" is still in the file.
TEST_F(CompanyTest, TheSemaphoreOfADeadHolderIsFree) {
  Worker holder({"semaphore", dir().string(), "TERM2"});
  ASSERT_EQ(holder.readLine(), "ready");
  EXPECT_FALSE(SEMCHECK(s));
  // The two queued buttons answer the two "Semáforo en rojo" questions, and "Abandonar" makes
  // SEMLOCK give up with kNoSemaphore.
  ui.pushButton("Seguir");
  ui.pushButton("Abandonar");
  EXPECT_EQ(SEMLOCK(s, 3), kNoSemaphore);
  int asked = 0;
  for (const std::string& line : ui.log()) asked += line == "ask|Atención|El Semáforo está en rojo";
  EXPECT_EQ(asked, 2);
  holder.kill();
  // The dead holder's '%' stays in the file, but SEMCHECK still reports the semaphore free.
  EXPECT_EQ(semaphoreByte(), '%');
  EXPECT_TRUE(SEMCHECK(s));
  const int h = SEMLOCK(s, 1);
  EXPECT_GT(h, 0);
  SEMUNLOCK(s, h);
}

TEST_F(CompanyTest, VerifusuaIgnoresThisTerminalsOwnRow) {
  // TERM1's own active row is skipped and TERM3 is inactive, so VERIFUSUA takes the semaphore and
  // returns its handle, which must be released.
  setUsers({{"TERM1", "S"}, {"TERM3", "N"}});
  const int h = VERIFUSUA(s);
  EXPECT_GT(h, 0);
  EXPECT_NE(h, kOthersActive);
  SEMUNLOCK(s, h);
  setUsers({{"TERM2", "S"}});
  // An active row for TERM2 makes VERIFUSUA refuse with kOthersActive.
  EXPECT_EQ(VERIFUSUA(s), kOthersActive);
  EXPECT_TRUE(ui.logContains(
      "message|Atención.....|Por favor reintente más tarde.;En el momento hay Usuarios usando el Sistema."));
  EXPECT_TRUE(SEMCHECK(s)) << "refused before taking the semaphore";
}

TEST_F(CompanyTest, EnteringAndLeavingTheCompanyMarksTheRow) {
  ASSERT_TRUE(markTerminalActive(s));
  EXPECT_EQ(activoOf("TERM1"), "S");
  // GNEXIT reads these public variables, so they are declared before the call.
  rt.vars().declarePublic("LSELEEMPRE", expr::Value(true));
  rt.vars().declarePublic("LERRORINIC", expr::Value(false));
  GNEXIT(s);
  EXPECT_EQ(activoOf("TERM1"), "N");
  ASSERT_TRUE(markTerminalActive(s));
  EXPECT_EQ(activoOf("TERM1"), "S");
  markTerminalInactive(s, "EMP00001\\", "TERM1");
  EXPECT_EQ(activoOf("TERM1"), "N");
}

// Two workstations in one company: the maintenance refuses while the other
// works there, and goes ahead once that process has died without leaving.
TEST_F(CompanyTest, MaintenanceRefusesWhileAnotherTerminalIsActive) {
  Worker other({"enter", dir().string(), "TERM2"});
  ASSERT_EQ(other.readLine(), "ready");
  EXPECT_EQ(activoOf("TERM2"), "S");
  // Answers the prompt the maintenance shows when it finds another user active.
  ui.pushButton("Continuar");
  EXPECT_FALSE(AUTOMANTEN(s));
  EXPECT_TRUE(ui.logContains("En el momento hay Usuarios usando el Sistema."));
  // No progress was logged, so the maintenance stopped before any pass.
  EXPECT_FALSE(ui.logContains("progress|"));
  other.kill();
  EXPECT_EQ(activoOf("TERM2"), "S") << "it never left";
  // The row still says active, but terminalPresence reports the dead process as Gone, so VERIFUSUA
  // lets this terminal through.
  EXPECT_EQ(terminalPresence(s, "EMP00001\\", "TERM2"), Presence::Gone);
  const int h = VERIFUSUA(s);
  EXPECT_GT(h, 0);
  EXPECT_NE(h, kOthersActive);
  SEMUNLOCK(s, h);
}

}  // namespace
}  // namespace orv::datastore
