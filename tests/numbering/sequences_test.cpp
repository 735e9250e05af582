// Document sequences of a company: the guard, the proposed number, taking
// numbers (alone, inside a posting, and from several processes at once),
// the refusals that keep a number from being issued twice, and the check of
// hand-typed inventory numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "datastore/logic/posting.h"
#include "numbering/logic/document_sequences.h"
#include "numbering/logic/sequence_table.h"
#include "test_company.h"

namespace orv::numbering {
namespace {

using testing::Terminal;
namespace fs = std::filesystem;

class SequencesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installation_ = testing::makeInstallation("orv_seq"); }
  static void TearDownTestSuite() { fs::remove_all(installation_); }
  void SetUp() override {
    ASSERT_FALSE(installation_.empty());
    dir_ = installation_.string() + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::copy(installation_, dir_, fs::copy_options::recursive);
    t_ = std::make_unique<Terminal>(dir_, "TERM1");
  }
  void TearDown() override {
    t_.reset();
    fs::remove_all(dir_);
  }

  void setNumber(const std::string& code, const std::string& number) {
    SequenceTable table(t_->s);
    ASSERT_TRUE(table.isOpen() && table.find(code));
    ASSERT_TRUE(setSequenceNumber(t_->s, table.area(), number));
  }

  static fs::path installation_;
  fs::path dir_;
  std::unique_ptr<Terminal> t_;
};

fs::path SequencesTest::installation_;

TEST_F(SequencesTest, GuardAndProposedNumber) {
  EXPECT_TRUE(ALERTDOC(t_->s));
  EXPECT_EQ(INICIDOC(t_->s, "FV"), "00000001");
  EXPECT_EQ(INICIDOC(t_->s, "FP"), "50000001");
  EXPECT_EQ(INICIDOC(t_->s, "ZZ"), "");
  EXPECT_TRUE(t_->ui.logContains("Tipo Documento no encontrado"));

  {  // an emptied sequence (written straight to the table) stops every entry screen
    SequenceTable table(t_->s);
    ASSERT_TRUE(table.find("IA"));
    ASSERT_TRUE(table.area().put("NUM_INI", expr::Value("")).isOk());
    ASSERT_TRUE(table.area().commit().isOk());
    table.area().unlockAll();
  }
  t_->ui.clearLog();
  EXPECT_FALSE(ALERTDOC(t_->s));
  EXPECT_TRUE(t_->ui.logContains("message|Atención.....|Debe inicializar su consecutivo de Documentos."));
  EXPECT_FALSE(ACTUALDOC(t_->s, "IA"));
  EXPECT_EQ(testing::storedNumber(*t_, "IA"), "        ");
  EXPECT_EQ(t_->ws.openAreas().size(), 0u);  // every routine closes what it opened
}

TEST_F(SequencesTest, NumbersAreTakenInTurnAndTheLastOneIsNeverWrapped) {
  EXPECT_EQ(ACTUALDOC(t_->s, "CI").value_or("-"), "00000001");
  EXPECT_EQ(ACTUALDOC(t_->s, "CI").value_or("-"), "00000002");
  EXPECT_EQ(t_->rt.vars().get("XNUMERO").text(), "00000002");
  EXPECT_EQ(testing::storedNumber(*t_, "CI"), "00000003");
  EXPECT_EQ(testing::storedNumber(*t_, "CE"), "00000001");

  setNumber("CE", "99999998");
  EXPECT_EQ(ACTUALDOC(t_->s, "CE").value_or("-"), "99999998");
  t_->ui.clearLog();
  EXPECT_FALSE(ACTUALDOC(t_->s, "CE"));  // 99999999 has no successor in 8 characters
  EXPECT_EQ(t_->rt.vars().get("XNUMERO").text(), "");
  EXPECT_EQ(testing::storedNumber(*t_, "CE"), "99999999");
  EXPECT_TRUE(t_->ui.logContains("llegó a su último número"));

  setNumber("CE", "FV-0001");
  EXPECT_EQ(ACTUALDOC(t_->s, "CE").value_or("-"), "FV-0001 ");
  EXPECT_EQ(testing::storedNumber(*t_, "CE"), "FV-0002 ");
}

TEST_F(SequencesTest, TheSequencesScreenRefusesAnEmptyNumber) {
  SequenceTable table(t_->s);
  ASSERT_TRUE(table.find("FV"));
  EXPECT_FALSE(setSequenceNumber(t_->s, table.area(), "   "));
  EXPECT_TRUE(setSequenceNumber(t_->s, table.area(), "00000500"));
  EXPECT_EQ(table.currentNumber(), "00000500");
}

TEST_F(SequencesTest, APostingTakesItsNumberThroughTheSameRoutine) {
  auto tran = datastore::openTable(t_->s, {"Tran0001", "EMP00001\\OrvTrInv.dbf", false, {"EMP00001\\OrvTrInx.cdx"}});
  ASSERT_TRUE(tran.isOk());
  {
    datastore::Posting p(t_->s, "Entrada de inventario");
    auto number = takeDocumentNumber(t_->s, p, "IE");
    ASSERT_EQ(number.value_or("-"), "00000001");
    p.append("Tran0001",
             {{"TIPO", expr::Value("IE")}, {"NUMERO", expr::Value(*number)}, {"NO_PARTE", expr::Value("P1")}});
    ASSERT_TRUE(p.run().isOk());
  }
  EXPECT_EQ(testing::storedNumber(*t_, "IE"), "00000002");
  EXPECT_EQ(ACTUALDOC(t_->s, "IE").value_or("-"), "00000002");
  {  // a number of a sequence this process holds for a posting not yet run: refused, not waited for
    datastore::Posting p(t_->s, "Salida de inventario");
    ASSERT_EQ(takeDocumentNumber(t_->s, p, "IS").value_or("-"), "00000001");
    t_->ui.clearLog();
    EXPECT_FALSE(ACTUALDOC(t_->s, "IS"));
    EXPECT_TRUE(t_->ui.logContains("ya está reservado"));
    EXPECT_EQ(ACTUALDOC(t_->s, "CE").value_or("-"), "00000001");  // another sequence is free
  }
  EXPECT_EQ(testing::storedNumber(*t_, "IS"), "00000001");  // the posting never ran

  // The hand-typed number check of the inventory screens.
  tables::WorkArea& a = **tran;
  t_->rt.vars().set("MNUMERO", expr::Value("00000001"));
  t_->ui.clearLog();
  EXPECT_FALSE(CHECKNUMDOC(t_->s, a, "IE", "00000009"));
  EXPECT_TRUE(t_->ui.logContains("message|Atención......|Entrada de Inventario IE00000001 ya emitida"));
  EXPECT_TRUE(t_->ui.logContains("tones"));
  EXPECT_EQ(t_->rt.vars().get("MNUMERO").text(), "00000009");
  t_->rt.vars().set("MNUMERO", expr::Value("00000001"));
  EXPECT_TRUE(CHECKNUMDOC(t_->s, a, "IS", "00000009"));  // the same number of another type
  t_->rt.vars().set("MNUMERO", expr::Value("0000000"));
  EXPECT_TRUE(CHECKNUMDOC(t_->s, a, "IE", "00000009"));  // a prefix of a used number is not that number
}

// Several terminals, each its own process, take numbers of one sequence at
// the same time: every number is issued once, none is skipped.
TEST_F(SequencesTest, ProcessesTakingNumbersAtOnceNeverShareOne) {
  constexpr int kProcesses = 4;
  constexpr int kEach = 25;
  t_.reset();
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) != 0) ::_exit(3);  // wait until the parent lets all go at once
      Terminal t(dir_, "TERM" + std::to_string(p + 1));
      std::ofstream out(dir_ / ("taken" + std::to_string(p)));
      for (int i = 0; i < kEach; ++i) {
        auto n = ACTUALDOC(t.s, "FV");
        if (!n) ::_exit(4);
        out << *n << '\n';
      }
      out.close();
      ::_exit(out ? 0 : 5);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  std::multiset<std::string> taken;
  for (int p = 0; p < kProcesses; ++p) {
    std::ifstream in(dir_ / ("taken" + std::to_string(p)));
    for (std::string line; std::getline(in, line);) taken.insert(line);
  }
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kProcesses * kEach));
  int expected = 1;
  for (const std::string& n : taken) {
    char want[16];
    std::snprintf(want, sizeof want, "%08d", expected++);
    EXPECT_EQ(n, want);
  }
  Terminal t(dir_, "CHECK");
  EXPECT_EQ(testing::storedNumber(t, "FV"), "00000101");
}

}  // namespace
}  // namespace orv::numbering
