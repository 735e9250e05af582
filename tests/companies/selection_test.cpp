// Selecting the working company: the activity of the terminal in the old
// and new company, the remembered company, a company under maintenance held
// by another process, a user not authorised for a company, and the
// settings loaded with a company.
#include <sys/wait.h>

#include <fstream>

#include "companies/logic/company_creation.h"
#include "companies/logic/company_selection.h"
#include <gtest/gtest.h>

#include "company_test_support.h"
#include "datastore/logic/semaphore.h"
#include "numbering/logic/mem_file.h"
#include "shell/logic/login.h"
#include "shell/logic/password_hash.h"
#include "shell/logic/users_table.h"

namespace orv::companies {
namespace {

using testing::Station;
namespace fs = std::filesystem;
using expr::Value;

// Remembers where the picker's cursor started.
class RecordingScreens final : public HeadlessCompanyScreens {
 public:
  using HeadlessCompanyScreens::HeadlessCompanyScreens;
  // Records the folder of the row the cursor starts on, then answers as the headless screens do.
  std::optional<int> pickCompany(const std::vector<CompanyRow>& rows, int initial) override {
    initialFolders.push_back(rows[static_cast<std::size_t>(initial)].camino);
    return HeadlessCompanyScreens::pickCompany(rows, initial);
  }
  std::vector<std::string> initialFolders;
};

// Companies ALFA and BETA are made once for the suite in base_, by a "SETUP" terminal. Each test
// works on its own recursive copy, so one test's selections and files never reach another.
class SelectionTest : public ::testing::Test {
 protected:
  // Two companies, ALFA (EMP00001) and BETA (EMP00002), made once.
  static void SetUpTestSuite() {
    base_ = testing::freshInstallation("orv_select");
    ASSERT_FALSE(base_.empty());
    Station st(base_, "SETUP");
    testing::answerForm(st.ui, "ALFA", "1");
    ASSERT_TRUE(DATOSEMPR(st.s, st.screens, 'I'));
    testing::answerForm(st.ui, "BETA", "2");
    ASSERT_TRUE(DATOSEMPR(st.s, st.screens, 'I'));
  }
  static void TearDownTestSuite() { fs::remove_all(base_); }
  void SetUp() override {
    dir_ = base_.string() + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A leftover directory of the same name is removed first, because fs::copy fails on existing
    // files when no overwrite option is given.
    fs::remove_all(dir_);
    fs::copy(base_, dir_, fs::copy_options::recursive);
    st_ = std::make_unique<Station>(dir_, "TERM1");
  }
  void TearDown() override {
    st_.reset();
    fs::remove_all(dir_);
  }
  // Queues the picker's answer and runs the start-up selection.
  bool select(int row) {
    st_->ui.pushIndex(row);
    return SELEEMPR0(st_->s, st_->screens);
  }

  static fs::path base_;
  fs::path dir_;
  std::unique_ptr<Station> st_;
};

fs::path SelectionTest::base_;

// After selecting ALFA and then BETA, TERM1's activity is "N" in ALFA and "S" in BETA. Table
// variables such as ORVCLNT now point into BETA's folder.
TEST_F(SelectionTest, SelectingBAfterALeavesTheTerminalOnlyInB) {
  ASSERT_TRUE(select(0));
  EXPECT_EQ(testing::activity(dir_ / "EMP00001", "TERM1"), "S");
  ASSERT_TRUE(select(1));
  EXPECT_EQ(testing::activity(dir_ / "EMP00001", "TERM1"), "N");
  EXPECT_EQ(testing::activity(dir_ / "EMP00002", "TERM1"), "S");
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00002\\");
  EXPECT_EQ(st_->var("ORVCLNT"), "EMP00002\\OrvClnt.dbf");
  EXPECT_EQ(st_->screens.title(), "Orvanex Desk - BETA");
  EXPECT_TRUE(fs::exists(dir_ / "EMP00002" / "TERM1" / "conttrm.ini"));
}

// TERM1 picks BETA. A new Station for TERM1, its next start, opens the picker on EMP00002. TERM2
// has never picked, so its picker starts on EMP00001.
TEST_F(SelectionTest, ThePickerStartsOnTheTerminalsLastCompany) {
  RecordingScreens screens(st_->ui);
  st_->ui.pushIndex(1);
  ASSERT_TRUE(SELEEMPR0(st_->s, screens));
  Station next(dir_, "TERM1");  // the next start of this terminal
  RecordingScreens again(next.ui);
  next.ui.pushIndex(0);
  ASSERT_TRUE(SELEEMPR0(next.s, again));
  ASSERT_EQ(again.initialFolders.size(), 1u);
  EXPECT_EQ(again.initialFolders[0], "EMP00002");
  Station other(dir_, "TERM2");  // another terminal never picked: the first company
  RecordingScreens third(other.ui);
  other.ui.pushIndex(0);
  ASSERT_TRUE(SELEEMPR0(other.s, third));
  EXPECT_EQ(third.initialFolders[0], "EMP00001");
}

// A forked child, as TERM9 in BETA, takes SEMLOCK 5. It reports 'y' or 'n' through ready and then
// blocks reading release. Each side closes the pipe ends it does not use, so the parent's close of
// release[1] gives the child end-of-file. If the child held its own write end, the read would
// never return 0.
TEST_F(SelectionTest, ACompanyUnderMaintenanceCannotBeSelected) {
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // another terminal running the maintenance of BETA
    ::close(ready[0]);
    ::close(release[1]);
    Station maint(dir_, "TERM9");
    maint.rt.vars().set("G_CAMINO", Value("EMP00002\\"));
    const int handle = datastore::SEMLOCK(maint.s, 5);
    char ok = handle > 0 ? 'y' : 'n';
    // _exit skips atexit handlers and static destructors, so gtest state copied from the parent is
    // not torn down in the child.
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    char c;
    while (::read(release[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');

  // The first pick, BETA, is refused while it is locked, and the second, ALFA, is taken.
  st_->ui.pushIndex(1);  // BETA: refused
  st_->ui.pushIndex(0);  // ALFA
  EXPECT_TRUE(SELEEMPR0(st_->s, st_->screens));
  EXPECT_TRUE(st_->ui.logContains(
      "message|Atención|Por favor reintente más tarde.;El Sistema se encuentra en Mantenimiento.;Seleecione otra "
      "empresa"));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
  EXPECT_NE(testing::activity(dir_ / "EMP00002", "TERM1"), "S");
  EXPECT_EQ(testing::activity(dir_ / "EMP00001", "TERM1"), "S");

  ::close(release[1]);
  // Once the child exits with 0, the lock is gone and BETA can be selected again.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(select(1));  // the maintenance ended: BETA can be entered
}

// One user, authorised only for ALFA, logs in with "CLAVE1", although its hash was made from
// "clave1". Picking BETA is refused with a message, ALFA is then selected, and BETA gets no
// activity row at all.
TEST_F(SelectionTest, AUserNotAuthorisedForACompanyIsRefused) {
  {  // one user, for ALFA only
    std::vector<std::pair<std::string, Value>> row = {
        {"NOMBRE", Value("CAJERO UNO")},
        {"CAMINO", Value("EMP00001\\")},
        {"HASHCLAVE", Value(shell::hashCode(shell::normalizeCode("clave1"), shell::HashCost::Minimum))}};
    // Rights V01 to V09 get a leading zero and V10 to V20 do not, making 20 fields, each set to
    // kAllRights.
    for (int i = 1; i <= 20; ++i) row.emplace_back((i < 10 ? "V0" : "V") + std::to_string(i), Value(shell::kAllRights));
    ASSERT_TRUE(testing::addRows(dir_ / shell::kUsersFile, {}, {row}));
  }
  auto users = shell::readUsers(st_->ws, dir_.string(), "Pas");
  ASSERT_TRUE(users.isOk());
  shell::PasswordCheck check(std::move(*users));
  std::string typed = "CLAVE1";
  ASSERT_EQ(check.attempt(typed), shell::PasswordCheck::Outcome::Accepted);
  shell::applyLogin(st_->rt, *check.user(), check.fingerprints());

  st_->ui.pushIndex(1);  // BETA: not this user's
  st_->ui.pushIndex(0);  // ALFA
  ASSERT_TRUE(SELEEMPR0(st_->s, st_->screens));
  EXPECT_TRUE(st_->ui.logContains("message|Atención|Usuario NO autorizado para esta Empresa"));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
  EXPECT_EQ(testing::activity(dir_ / "EMP00002", "TERM1"), "");
  // The login leaves G_PRIOR as an array, and it is still one after the selection.
  EXPECT_TRUE(st_->rt.vars().get("G_PRIOR").isArray());
}

// BETA's VAT file and TERM1's OrvParam.mem in BETA are read when BETA is selected. Selecting ALFA,
// which has neither file, gives the defaults 0.00, "A" and "1" rather than BETA's values.
TEST_F(SelectionTest, EachCompanyBringsItsOwnSettings) {
  ASSERT_TRUE(numbering::writeMemFile(dir_ / "EMP00002" / kVatFile, {{"IVA_A", Value(*expr::Number::parse("19.00"))},
                                                                     {"IVA_B", Value(*expr::Number::parse("5.00"))}})
                  .isOk());
  fs::create_directories(dir_ / "EMP00002" / "TERM1");
  ASSERT_TRUE(numbering::writeMemFile(dir_ / "EMP00002" / "TERM1" / "OrvParam.mem",
                                      {{"LPOSPRECI", Value("C")}, {"LPOSBOD", Value("4")}})
                  .isOk());
  ASSERT_TRUE(select(1));
  EXPECT_EQ(st_->rt.vars().get("IVA_A").number().toString(), "19.00");
  EXPECT_EQ(st_->var("LPOSPRECI"), "C");
  EXPECT_EQ(st_->var("LPOSBOD"), "4");
  ASSERT_TRUE(select(0));  // nothing saved in ALFA: the defaults, not BETA's values
  EXPECT_EQ(st_->rt.vars().get("IVA_A").number().toString(), "0.00");
  EXPECT_EQ(st_->var("LPOSPRECI"), "A");
  EXPECT_EQ(st_->var("LPOSBOD"), "1");
}

// From the VAT file only the rate is taken. G_EMPRESA stays "BETA" and XNUEVO is not created. An
// unreadable file still lets the selection succeed, but it shows a message and resets IVA_C to
// 0.00.
TEST_F(SelectionTest, VatFileGivesOnlyTheFourRatesAndAnUnreadableOneIsTold) {
  ASSERT_TRUE(numbering::writeMemFile(dir_ / "EMP00002" / kVatFile, {{"IVA_C", Value(*expr::Number::parse("8.00"))},
                                                                     {"G_EMPRESA", Value("OTRA")},
                                                                     {"XNUEVO", Value("X")}})
                  .isOk());
  ASSERT_TRUE(select(1));
  EXPECT_EQ(st_->rt.vars().get("IVA_C").number().toString(), "8.00");
  EXPECT_EQ(st_->var("G_EMPRESA"), "BETA");
  EXPECT_FALSE(st_->rt.vars().exists("XNUEVO"));
  { std::ofstream(dir_ / "EMP00002" / kVatFile) << "no es un archivo de memoria\n"; }
  ASSERT_TRUE(select(1));
  EXPECT_TRUE(st_->ui.logContains("No se pudo leer la tabla de IVAs de la empresa"));
  EXPECT_EQ(st_->rt.vars().get("IVA_C").number().toString(), "0.00");
}

}  // namespace
}  // namespace orv::companies
