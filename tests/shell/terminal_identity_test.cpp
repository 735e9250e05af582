// Terminal code, display name and identifier; which INI file wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/logic/ini_file.h"
#include "shell/logic/terminal_identity.h"
#include "shell_fixture.h"

namespace orv::shell {
namespace {

struct IdentityCase {
  const char* code;
  const char* display;     // USERBAR
  // The display is what the message bar shows, and the identifier is what names the terminal's
  // folder.
  const char* identifier;  // USERTERMIN, "" when none is formed
};

class TerminalIdentityCases : public ::testing::TestWithParam<IdentityCase> {};

// value_or("") lets "no identifier" be compared against the empty identifier column.
TEST_P(TerminalIdentityCases, DisplayNameAndIdentifier) {
  const auto& c = GetParam();
  EXPECT_EQ(terminalDisplayName(c.code), c.display);
  auto id = terminalIdentifier(c.code);
  EXPECT_EQ(id.value_or(""), c.identifier);
}

// Trace for "0TERMINAL001": the leading character is dropped, a point goes after the next eight
// characters and a backslash is appended, giving "TERMINAL.001\". The identifier is upper-cased,
// and a code with a point or a slash forms none. "0TERMINAL.01" shows the point is inserted
// without checking the rest: "TERMINAL" + "." + ".01" gives "TERMINAL..01\".
INSTANTIATE_TEST_SUITE_P(
    Codes, TerminalIdentityCases,
    ::testing::Values(IdentityCase{"0TERMINAL001", "TERMINAL.001\\", "TERMINAL.001\\"},
                      IdentityCase{"0terminal001", "terminal.001\\", "TERMINAL.001\\"},
                      IdentityCase{"CAJA1", "", "CAJA1\\"},            // short code: no display name
                      IdentityCase{"abc", "", "ABC\\"},                // three characters are enough
                      IdentityCase{"AB", "", ""},                      // two are not
                      IdentityCase{" ", "", ""},                       // the default of a missing key
                      IdentityCase{"TERM.01", "", ""},                 // a point: no identifier
                      IdentityCase{"0TERMINAL.01", "TERMINAL..01\\", ""},
                      IdentityCase{"../../etc", "", ""},               // never a path
                      IdentityCase{"CAJA/1", "", ""}));

// Drops the trailing backslash, giving the folder name used under GENERCLA.
TEST(TerminalFolder, FirstTwelveCharactersWithoutBackslash) {
  EXPECT_EQ(terminalFolderName("TERMINAL.001\\"), "TERMINAL.001");
  EXPECT_EQ(terminalFolderName("CAJA1\\"), "CAJA1");
}

TEST(FirstStartCode, FormedFromTheMachineNameWithTwelveCharacters) {
  // Traced from these cases: non-ASCII and non-alphanumeric characters are left out and the rest
  // upper-cased. "CONTABILIDADPC3" keeps its first eight and last three characters, "CONTABIL" +
  // "PC3". Eight or fewer are zero-filled to eight and given "001", so "CAJA1" becomes "CAJA1000"
  // + "001". Nothing left falls back to "0TERMINAL001".
  const std::pair<const char*, const char*> cases[] = {
      {"caja1", "0CAJA1000001"},                 // short: filled, "001"
      {"contabilidad-pc3", "0CONTABILPC3"},      // long: its last three tell machines apart
      {"contabilidad-pc4", "0CONTABILPC4"},
      {"servidor9", "0SERVIDOROR9"},
      {"ñandú.local", "0ANDLOCAL001"},           // letters outside ASCII are left out
      {"", "0TERMINAL001"},
      {"---", "0TERMINAL001"}};
  for (const auto& [machine, code] : cases) {
    const std::string got = defaultTerminalCode(machine);
    EXPECT_EQ(got, code) << machine;
    EXPECT_EQ(got.size(), 12u);
    EXPECT_TRUE(terminalIdentifier(got).has_value()) << got;
    // 13 is the twelve characters minus the leading one, plus the point and the backslash.
    EXPECT_EQ(terminalDisplayName(got).size(), 13u) << got;  // a name in the message bar
  }
  // Whatever this machine's name is, the code must still come out at twelve characters.
  EXPECT_EQ(defaultTerminalCode(machineName()).size(), 12u);
}

class TerminalIniTest : public ::testing::Test {
 protected:
  // The temporary ofstream is flushed and closed at the end of the statement, before the file is
  // read.
  void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  testing::ScratchDir dir_;
};

// The first path is a system INI file and the second the program directory holding OrvContD.INI.
// The system file wins when it has the key, here under "[MAIN]" with spaces around '='.
TEST_F(TerminalIniTest, SystemFileTakesPrecedenceOverProgramDirectory) {
  write(dir_.file("OrvContD.INI"), "[main]\r\nOrvContD=0LOCALPC0001\r\n");
  write(dir_.file("system.ini"), "[MAIN]\nOrvContD = 0SYSTEMPC001\n");
  EXPECT_EQ(SETTERMINAL({dir_.file("system.ini"), dir_.path()}), "0SYSTEMPC001");
  EXPECT_EQ(SETTERMINAL({dir_.file("missing.ini"), dir_.path()}), "0LOCALPC0001");
}

// A key that cannot be found, whether the file is missing or the key sits in another section,
// gives one blank. An empty system path is passed over.
TEST_F(TerminalIniTest, MissingFilesOrKeyGiveOneBlank) {
  EXPECT_EQ(SETTERMINAL({dir_.file("missing.ini"), dir_.path()}), " ");
  write(dir_.file("OrvContD.INI"), "[other]\nOrvContD=0LOCALPC0001\n");
  EXPECT_EQ(SETTERMINAL({"", dir_.path()}), " ");
}

// Writing replaces only the OrvContD value in [main]. Comments, other keys and other sections
// stay.
TEST_F(TerminalIniTest, WrittenCodeIsReadBackAndOtherLinesKept) {
  write(dir_.file("OrvContD.INI"), "; comment\n[main]\nOtra=1\nOrvContD=OLD\n[extra]\nx=y\n");
  ASSERT_TRUE(writeTerminalCode(dir_.path(), "0CAJERO00001"));
  EXPECT_EQ(SETTERMINAL({"", dir_.path()}), "0CAJERO00001");
  EXPECT_EQ(readIniValue(dir_.file("OrvContD.INI"), "main", "Otra").value_or(""), "1");
  EXPECT_EQ(readIniValue(dir_.file("OrvContD.INI"), "extra", "x").value_or(""), "y");
}

TEST_F(TerminalIniTest, TerminalFolderIsCreatedUnderGenercla) {
  ASSERT_TRUE(prepareTerminalFolder(dir_.path(), "TERMINAL.001\\"));
  // The folder is named from the identifier without its backslash.
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("GENERCLA/TERMINAL.001")));
}

}  // namespace
}  // namespace orv::shell
