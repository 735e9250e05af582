// The user editor's copy: new users with hashed codes, duplicate codes
// checked against the hashes, rights flipped, deletion, the final save
// (old tables upgraded) and the cancel that leaves the table alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/logic/login.h"
#include "shell/logic/process_state.h"
#include "shell/logic/user_authorisation.h"
#include "shell/logic/user_editor.h"
#include "shell_fixture.h"

namespace orv::shell {
namespace {

using testing::ShellTest;

class UserEditorTest : public ShellTest {
 protected:
  // PUBLICAR runs before every test on the runtime that session_ also uses.
  void SetUp() override { PUBLICAR(rt_); }

  // A failed open is recorded with its status and returns null, so the caller's ASSERT_TRUE(ed)
  // stops the test.
  std::unique_ptr<UserEditor> openEditor() {
    auto ed = UserEditor::open(*session_, HashCost::Minimum);
    EXPECT_TRUE(ed) << ed.status().toString();
    return ed ? std::move(ed.value()) : nullptr;
  }

  std::vector<UserRecord> storedUsers() {
    auto u = readUsers(ws_, dir_.path(), "CHK");
    EXPECT_TRUE(u) << u.status().toString();
    return u ? std::move(u.value()) : std::vector<UserRecord>{};
  }

  // The editor's work files must be gone after both save and discard.
  bool workFilesGone() {
    for (const char* f : {"BuffPsw.dbf", "BuffPsw.fpt", "BuffPsx1.cdx", "Saclavx1.cdx"})
      if (std::filesystem::exists(dir_.file(f))) return false;
    return true;
  }

  // An unknown code gives a default-built entry.
  GatedEntry entry(const char* code) {
    for (const auto& e : rightsCatalog())
      if (e.code == code) return e;
    return {};
  }
};

TEST_F(UserEditorTest, NewUserGetsAHashAndEveryRight) {
  writeUsers({}, true);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  std::string code = "nuevo7";
  // addUser returns a message, empty on success, and clears the code string passed in. The name is
  // upper-cased on the way in ("luis" is stored as "LUIS").
  EXPECT_EQ(ed->addUser(code, "luis", "EMP00001\\"), "");
  EXPECT_TRUE(code.empty());
  ASSERT_TRUE(ed->save());
  EXPECT_TRUE(workFilesGone());
  auto users = storedUsers();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_TRUE(users[0].hashed);
  EXPECT_TRUE(isCodeHash(users[0].credential.view()));
  EXPECT_EQ(users[0].nombre, "LUIS");
  EXPECT_TRUE(users[0].matches(normalizeCode("NUEVO7")));
  for (const auto& [name, value] : users[0].fields)
    if (name.size() == 3 && name[0] == 'V') {
      EXPECT_EQ(value, kAllRights) << name;
    }
  // The clear code must not appear anywhere in the stored bytes, only its hash.
  EXPECT_EQ(fileBytes(usersTablePath(dir_.path())).find("NUEVO7"), std::string::npos);
}

// "alfa1" is refused against the stored "ALFA1" because codes are normalised before the hash
// check. No refused add marks the copy changed.
TEST_F(UserEditorTest, DuplicateEmptyCodeAndMissingCompanyAreRefused) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\"}}, true);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  std::string dup = "alfa1", empty = "  ", ok = "OMEGA";
  EXPECT_EQ(ed->addUser(dup, "X", "EMP00001\\"), kCodeExistsText);
  EXPECT_EQ(ed->addUser(empty, "X", "EMP00001\\"), kEmptyCodeText);
  EXPECT_EQ(ed->addUser(ok, "X", "  "), kEmptyCompanyText);
  EXPECT_FALSE(ed->changed());
}

TEST_F(UserEditorTest, FlippingRowTwoOfV02WritesAZero) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\"}}, true);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  // Per this test, "0201T02" gates V02 position 2. The flip writes '0' there and leaves position 1
  // at '1'.
  GatedEntry e = entry("0201T02");
  EXPECT_EQ(ed->rightMark(e), "Si");
  ASSERT_TRUE(ed->flipRight(e));
  EXPECT_EQ(ed->rightMark(e), "No");
  EXPECT_TRUE(ed->changed());
  ASSERT_TRUE(ed->save());
  auto users = storedUsers();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].rights().at("V02", 2), '0');
  EXPECT_EQ(users[0].rights().at("V02", 1), '1');
}

// With no users there is no row to flip: the mark is empty and nothing changes.
TEST_F(UserEditorTest, FlippingWithoutUsersDoesNothing) {
  writeUsers({}, true);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->rightMark(entry("0201T02")), "");
  EXPECT_FALSE(ed->flipRight(entry("0201T02")));
  EXPECT_FALSE(ed->changed());
}

TEST_F(UserEditorTest, CancelLeavesTheTableUntouched) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\"}, {"BETA", "BERTA", "EMP00002\\"}}, true);
  const std::string before = fileBytes(usersTablePath(dir_.path()));
  {
    auto ed = openEditor();
    ASSERT_TRUE(ed);
    ASSERT_TRUE(ed->deleteUser());
    EXPECT_TRUE(ed->changed());
    ed->discard();
  }
  EXPECT_EQ(fileBytes(usersTablePath(dir_.path())), before);
  EXPECT_TRUE(workFilesGone());
}

TEST_F(UserEditorTest, DeleteRemovesTheUserUnderTheCursor) {
  writeUsers({{"BETA", "BERTA", "EMP00002\\"}, {"ALFA1", "ANA", "EMP00001\\"}}, true);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  // The cursor starts on the first user by name, so ANA goes even though she was written second.
  ASSERT_TRUE(ed->deleteUser());  // name order: ANA first
  ASSERT_TRUE(ed->save());
  auto users = storedUsers();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].nombre, "BERTA");
}

TEST_F(UserEditorTest, TableIsHeldWhileTheEditorIsOpen) {
  writeUsers({{"ALFA1", "ANA", "EMP00001\\"}}, true);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  tables::Workspace other(rt_);
  auto u = readUsers(other, dir_.path(), "OTRO");
  // A second workspace cannot read the table while the editor holds it; the status says busy.
  ASSERT_FALSE(u);
  EXPECT_TRUE(u.status().isBusy());
}

TEST_F(UserEditorTest, SaveUpgradesAnOldTableToHashesAndKeepsTheSessionAuthorised) {
  writeUsers({{"GAMMA", "GABRIEL", "EMP00003\\"}, {"DELTA", "DORA", "EMP00004\\"}}, false);
  ASSERT_NE(fileBytes(usersTablePath(dir_.path())).find("GAMMA"), std::string::npos);
  // Logs in as GAMMA with the clear code "gamma", accepted against the old table's CLAVE.
  ASSERT_EQ(KBPAS(*session_,
                  [](PasswordCheck& c) {
                    std::string t = "gamma";
                    return c.attempt(t) == PasswordCheck::Outcome::Accepted;
                  }),
            LoginResult::LoggedIn);
  auto ed = openEditor();
  ASSERT_TRUE(ed);
  std::string dup = "delta";
  // The duplicate check also covers rows still holding clear codes.
  EXPECT_EQ(ed->addUser(dup, "X", "EMP00001\\"), kCodeExistsText);  // checked against the clear rows too
  ASSERT_TRUE(ed->flipRight(entry("0301T01")));
  // Given the runtime, the save hashes every row. authoriseCompany then still authorises GAMMA's
  // company, and neither clear code remains in the bytes.
  ASSERT_TRUE(ed->save(&rt_));

  const std::string bytes = fileBytes(usersTablePath(dir_.path()));
  EXPECT_EQ(bytes.find("GAMMA"), std::string::npos);
  EXPECT_EQ(bytes.find("DELTA"), std::string::npos);
  auto users = storedUsers();
  ASSERT_EQ(users.size(), 2u);
  for (const auto& u : users) EXPECT_TRUE(u.hashed) << u.nombre;
  auto auth = authoriseCompany(*session_, "EMP00003\\");
  ASSERT_TRUE(auth);
  EXPECT_TRUE(auth->authorised());
}

}  // namespace
}  // namespace orv::shell
