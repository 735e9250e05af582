// Log-in: attempts, case, empty table, old tables in the clear, what the
// runtime keeps afterwards, and the company authorisation built on it.
#include <gtest/gtest.h>

#include "shell/logic/login.h"
#include "shell/logic/process_state.h"
#include "shell/logic/user_authorisation.h"
#include "shell_fixture.h"

namespace orv::shell {
namespace {

using testing::ShellTest;

class LoginTest : public ShellTest {
 protected:
  void SetUp() override { PUBLICAR(rt_); }

  // A dialog that types the given texts one after the other, like presses
  // of "&Ingresar", and reports the outcomes.
  PasswordDialogFn typing(std::vector<std::string> texts) {
    // The lambda is mutable so that attempt can wipe each typed text in place. Texts after an
    // Accepted or Failed outcome are never typed.
    return [this, texts](PasswordCheck& check) mutable {
      for (auto& t : texts) {
        auto o = check.attempt(t);
        outcomes_.push_back(o);
        // attempt takes the text by reference and must leave it empty, whatever the outcome.
        EXPECT_TRUE(t.empty()) << "the typed text must be wiped";
        if (o == PasswordCheck::Outcome::Accepted) return true;
        if (o == PasswordCheck::Outcome::Failed) return false;
        // Only an outcome that lets the user try again shows the wrong-password message. With x, y
        // and z, two messages appear and the third failure ends the dialog silently.
        ui_.message(kWrongPasswordText, kWrongPasswordTitle, ui::Icon::Stop);
      }
      return false;
    };
  }

  // Outcomes in the order the attempts were made, for the tests to count and inspect.
  std::vector<PasswordCheck::Outcome> outcomes_;
};

// Four texts are queued, but z already returns Failed, so ALFA1 is never tried and only three
// outcomes are recorded. The last writeUsers argument is true for hashed codes;
// OldTableInTheClearIsAccepted passes false for codes in the clear.
TEST_F(LoginTest, ThreeWrongAttemptsRefuseAfterTwoMessages) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\"}}, true);
  EXPECT_EQ(KBPAS(*session_, typing({"x", "y", "z", "ALFA1"})), LoginResult::Refused);
  ASSERT_EQ(outcomes_.size(), 3u);
  EXPECT_EQ(outcomes_[2], PasswordCheck::Outcome::Failed);
  int shown = 0;
  for (const auto& l : ui_.log()) shown += l == "message|Atención|Password incorrecto !";
  EXPECT_EQ(shown, 2);
}

// The typed code is trimmed and upper-cased before matching, so "  alfa1 " finds ALFA1 even in the
// second row. OPSWUS then holds pairs: the user name sits in the second item of element 2, and
// element 1 keeps a value that contains the code in neither case.
TEST_F(LoginTest, LowerCaseAndBlanksMatchTheUpperCaseCode) {
  writeUsers({{"BETA", "BERTA", "EMP00002\\"}, {"ALFA1", "ANA", "EMP00001\\"}}, true);
  EXPECT_EQ(KBPAS(*session_, typing({"  alfa1 "})), LoginResult::LoggedIn);
  EXPECT_EQ(rt_.vars().get("XG_CAMINO").text(), "EMP00001\\");
  auto opswus = rt_.vars().get("OPSWUS");
  ASSERT_TRUE(opswus.isArray());
  EXPECT_EQ((*(*opswus.array())[2].array())[1].text(), "ANA");
  const std::string kept = (*(*opswus.array())[1].array())[1].text();
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(kept.find("ALFA1"), std::string::npos);
  EXPECT_EQ(kept.find("alfa1"), std::string::npos);
}

// Both the empty text and the blanks fail. The dialog then runs out of texts and returns false,
// which also yields Refused.
TEST_F(LoginTest, EmptyCodeNeverMatches) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\"}}, true);
  EXPECT_EQ(KBPAS(*session_, typing({"", "   "})), LoginResult::Refused);
}

TEST_F(LoginTest, EmptyUsersTableSkipsTheDialog) {
  writeUsers({}, true);
  bool asked = false;
  // With no users the dialog callback is never called, and G_PRIOR is set to "1".
  EXPECT_EQ(KBPAS(*session_, [&](PasswordCheck&) { return asked = true; }), LoginResult::NoUsers);
  EXPECT_FALSE(asked);
  EXPECT_EQ(rt_.vars().get("G_PRIOR").text(), "1");
}

TEST_F(LoginTest, MissingUsersTableIsCreatedEmpty) {
  // Nothing is written first, so the users table is absent; KBPAS creates it empty and answers
  // NoUsers.
  EXPECT_EQ(KBPAS(*session_, typing({})), LoginResult::NoUsers);
  EXPECT_TRUE(std::filesystem::exists(usersTablePath(dir_.path())));
}

TEST_F(LoginTest, OldTableInTheClearIsAccepted) {
  // The 0 in third place of the row's fourth column shows up below as V02 entry 3 being denied.
  writeUsers({{"GAMMA", "GABRIEL", "EMP00003\\", "1101111111111111111111111"}}, false);
  EXPECT_EQ(KBPAS(*session_, typing({"gamma"})), LoginResult::LoggedIn);
  UserRights r = currentRights(rt_);
  EXPECT_FALSE(r.allows("V02", 3));
  // No rights field may carry the code that was typed.
  for (const auto& [name, value] : r.fields())
    EXPECT_EQ(value.find("GAMMA"), std::string::npos) << name << " keeps the code";
}

TEST_F(LoginTest, CompanyAuthorisationFollowsTheUsersRow) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\", "0111111111111111111111111"}, {"BETA", "BERTA", "EMP00002\\"}}, true);
  ASSERT_EQ(KBPAS(*session_, typing({"ALFA1"})), LoginResult::LoggedIn);
  // The company path is matched ignoring case and the trailing blank. The row's leading 0 denies
  // V02 entry 1, and another user's company is not authorised.
  auto mine = authoriseCompany(*session_, "emp00001\\ ");
  ASSERT_TRUE(mine) << mine.status().toString();
  ASSERT_TRUE(mine->authorised());
  EXPECT_FALSE(mine->rights->allows("V02", 1));
  auto other = authoriseCompany(*session_, "EMP00002\\");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->authorised());
}

// An empty users table lets every company through and sets noUsers.
TEST_F(LoginTest, NoUsersAuthorisesEveryCompany) {
  writeUsers({}, true);
  auto a = authoriseCompany(*session_, "EMP00009\\");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->noUsers);
  EXPECT_TRUE(a->authorised());
}

}  // namespace
}  // namespace orv::shell
