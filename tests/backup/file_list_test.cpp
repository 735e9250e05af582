// The file list of a backup: DOS masks, the folder tree, the list lines and
// what never enters the list (links, hidden folders, the archive itself).
#include <gtest/gtest.h>
#include <unistd.h>

#include "backup/logic/file_list.h"
#include "backup_test_support.h"

namespace orv::backup {
namespace {

using testing::writeFile;
namespace fs = std::filesystem;

TEST(BackupMasks, FollowTheDosRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // Matching ignores case, and the whole name must match: "*.dbf" refuses "a.dbf.bak", "?RV*"
  // needs one character before RV, "*." matches only names without an extension, and "KBSEMAPH.*"
  // matches a name without one.
  const Case cases[] = {
      {"*.*", "OrvClnt.dbf", true},     {"*.*", "KBSemaph", true},        {"*.cdx", "ORVCLNTX.CDX", true},
      {"*.cdx", "OrvClnt.dbf", false},  {"*.dbf", "a.dbf.bak", false},    {"Orv*.dbf", "orvprod.DBF", true},
      {"?RV*", "ORVX", true},           {"?RV*", "RV", false},            {"*.", "KBSemaph", true},
      {"*.", "conttrm.ini", false},     {"KBSEMAPH.*", "KBSemaph", true}, {"InfoEmp.mem", "INFOEMP.MEM", true},
      {"*.m?m", "OrvIVA.mem", true},    {"*", "a.b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(maskMatches(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
}

TEST(BackupMasks, ListFileLinesAreTrimmedAndBlankLinesSkipped) {
  // Lines split on CR LF, are trimmed and lose their blanks; a leading minus marks a mask that
  // excludes.
  EXPECT_EQ(parseMasks("*.*\r\n\r\n  -*.cdx \r\n-KBSemaph"),
            (std::vector<std::string>{"*.*", "-*.cdx", "-KBSemaph"}));
  EXPECT_EQ(parseMasks(defaultBackupList()), (std::vector<std::string>{"*.*", "-*.cdx", "-*.tmp", "-*.lck", "-KBSemaph"}));
}

class ScanTest : public ::testing::Test {
 protected:
  // The tree holds a link to a folder, a link to a file, a hidden folder and the work archive,
  // beside real tables and a terminal subfolder.
  void SetUp() override {
    dir_ = testing::uniqueDir("orv-scan");
    writeFile(dir_ / "OrvClnt.dbf", std::string(1234, 'c'));
    writeFile(dir_ / "OrvClntx.cdx", "index");
    writeFile(dir_ / "KBSemaph", "%");
    writeFile(dir_ / "FWBACKUP.TMP", "archive being built");
    writeFile(dir_ / "TERMINAL.001" / "OrvParam.mem", "ORVANEX-MEM 1\n");
    writeFile(dir_ / "TERMINAL.001" / "OrvBufIx.cdx", "buffer index");
    writeFile(dir_ / ".hidden" / "secret.dbf", "not listed");
    writeFile(dir_ / "outside" / "other.dbf", "reached only through a link");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "enlace");
    fs::create_symlink(dir_ / "OrvClnt.dbf", dir_ / "copia.dbf");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ScanTest, EveryFileButIndexesWithStarDotStarAndMinusCdx) {
  const FileList list = SCANDAT(dir_, {"*.*", "-*.cdx"});
  std::vector<std::string> names;
  for (const ListedFile& f : list.files) names.push_back(f.relative);
  // The work archive, links, the hidden folder and indexes are all left out; outside/other.dbf is
  // listed through its real folder, and the expected order ignores case.
  EXPECT_EQ(names, (std::vector<std::string>{"KBSemaph", "OrvClnt.dbf", "outside/other.dbf", "TERMINAL.001/OrvParam.mem"}));
  // 1 byte of "%", 1234 of the table, 27 of "reached only through a link" and 14 of "ORVANEX-MEM
  // 1\n".
  EXPECT_EQ(list.totalBytes, 1u + 1234u + 27u + 14u);
  ASSERT_EQ(list.files.size(), 4u);
  // The entry is the upper-cased name padded to 45 columns, then the size with thousands
  // separators in brackets.
  EXPECT_EQ(list.files[1].entry, "ORVCLNT.DBF" + std::string(34, ' ') + "[1,234]");
  // Nested entries use a backslash between folder and name.
  EXPECT_EQ(list.files[3].entry.substr(0, 26), "TERMINAL.001\\ORVPARAM.MEM ");
}

TEST_F(ScanTest, AFileMatchedByTwoMasksIsListedOnce) {
  // OrvClnt.dbf matches both including masks but appears once; indexes are included since no mask
  // removes them, and "-other.dbf" removes the nested file by its bare name.
  const FileList list = SCANDAT(dir_, {"*.dbf", "Orv*.*", "-other.dbf"});
  std::vector<std::string> names;
  for (const ListedFile& f : list.files) names.push_back(f.relative);
  EXPECT_EQ(names, (std::vector<std::string>{"OrvClnt.dbf", "OrvClntx.cdx", "TERMINAL.001/OrvBufIx.cdx",
                                             "TERMINAL.001/OrvParam.mem"}));
}

TEST_F(ScanTest, TheTreeSkipsLinksAndHiddenFolders) {
  // The root is listed as "", and neither the link nor the hidden folder enters the tree.
  EXPECT_EQ(ATREE(dir_), (std::vector<std::string>{"", "TERMINAL.001", "outside"}));
  // FILESEARCH looks only in the folder given and skips the file link copia.dbf.
  EXPECT_EQ(FILESEARCH(dir_, "*.dbf"), (std::vector<std::string>{"OrvClnt.dbf"}));
}

TEST(BackupNumbers, ThousandsSeparators) {
  EXPECT_EQ(withThousands(0), "0");
  EXPECT_EQ(withThousands(999), "999");
  EXPECT_EQ(withThousands(1000), "1,000");
  // Groups of three digits from the right, e.g. 1457664 gives 1,457,664.
  EXPECT_EQ(withThousands(1457664), "1,457,664");
}

}  // namespace
}  // namespace orv::backup
