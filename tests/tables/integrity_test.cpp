// The integrity check on a folder: a sound company folder passes; damaged
// fields, memo pointers, shared memo blocks and missing index entries are
// each reported naming the file and the place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "expr/runtime.h"
#include "tables/integrity.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using expr::Value;

class IntegrityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two tables whose indexes must be paired by their fields and names.
    ASSERT_TRUE(createTable(dir_.file("OrvClnt.dbf"), {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 10, 2}, {"NOTA", 'M', 10, 0}}));
    ASSERT_TRUE(createTable(dir_.file("OrvTrCob.dbf"), {{"CODIGO", 'C', 8, 0}, {"NUMERO", 'C', 6, 0}}));
    {
      auto a = ws_.open(dir_.file("OrvClnt.dbf"), "CLIE");
      ASSERT_TRUE(a);
      ASSERT_TRUE((*a)->createTag(dir_.file("OrvClntx.cdx"), {"CODIGO", "CODIGO", "!Deleted()"}));
      for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE((*a)->appendBlank());
        ASSERT_TRUE((*a)->put("CODIGO", Value("C" + std::to_string(i))));
        ASSERT_TRUE((*a)->put("SALDO", Value(i * 10)));
        ASSERT_TRUE((*a)->put("NOTA", Value("nota " + std::to_string(i))));
      }
      ASSERT_TRUE((*a)->unlockAll());
    }
    {
      auto a = ws_.open(dir_.file("OrvTrCob.dbf"), "MOVI");
      ASSERT_TRUE(a);
      ASSERT_TRUE((*a)->createTag(dir_.file("OrvTrCx1.cdx"), {"CODINUM", "CODIGO+NUMERO", "!Deleted()"}));
      ASSERT_TRUE((*a)->appendBlank());
      ASSERT_TRUE((*a)->put("CODIGO", Value("C1")));
      ASSERT_TRUE((*a)->unlockAll());
    }
    ASSERT_TRUE(ws_.closeAll());
  }

  // Overwrites bytes of a file at an offset.
  void poke(const std::string& name, long at, const std::string& bytes) {
    std::fstream f(dir_.file(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Offset of field byte `off` in record `recno` of OrvClnt (header 32 + 3*32 + 1).
  static long clntAt(int recno, int off) { return 129 + (recno - 1) * 29 + off; }

  bool reported(const IntegrityReport& r, const std::string& file, const std::string& text) {
    for (const auto& i : r.issues)
      if (i.file.find(file) != std::string::npos && i.message.find(text) != std::string::npos) return true;
    return false;
  }

  testing::TestDir dir_;
  expr::Runtime rt_;
  Workspace ws_{rt_};
};

TEST_F(IntegrityTest, ASoundFolderPassesWithEveryIndexPaired) {
  IntegrityReport r = checkFolder(rt_, dir_.path());
  for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
  ASSERT_EQ(r.checked.size(), 4u);
  EXPECT_NE(r.checked[1].find("OrvClntx.cdx"), std::string::npos);
  EXPECT_NE(r.checked[3].find("OrvTrCx1.cdx"), std::string::npos);
}

TEST_F(IntegrityTest, EachKindOfDamageIsReported) {
  poke("OrvClnt.dbf", clntAt(2, 9), "12x4.5    ");  // SALDO of record 2 is not a number
  poke("OrvClnt.dbf", clntAt(3, 19), "      9999");  // NOTA of record 3 past the end of the memo file
  poke("OrvClnt.dbf", clntAt(5, 19), "         8");  // record 5 shares record 1's memo block
  poke("OrvClnt.dbf", clntAt(4, 1), "ZZ");         // record 4's key no longer matches the tag
  IntegrityReport r = checkFolder(rt_, dir_.path());
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(reported(r, "OrvClnt.dbf", "registro 2, campo SALDO")) << r.issues.size();
  EXPECT_TRUE(reported(r, "OrvClnt.fpt", "registro 3, campo NOTA"));
  EXPECT_TRUE(reported(r, "OrvClnt.fpt", "comparten bloques"));
  EXPECT_TRUE(reported(r, "OrvClntx.cdx", "falta el registro 4"));
  EXPECT_TRUE(reported(r, "OrvClntx.cdx", "sobra la entrada del registro 4"));
  EXPECT_FALSE(reported(r, "OrvTrCob", ""));
}

TEST_F(IntegrityTest, OneTableIsCheckedWithTheIndexesThatBelongToIt) {
  IntegrityReport clnt = checkTableFile(rt_, dir_.file("OrvClnt.dbf"));
  EXPECT_TRUE(clnt.ok());
  ASSERT_EQ(clnt.checked.size(), 2u);
  EXPECT_NE(clnt.checked[1].find("OrvClntx.cdx"), std::string::npos);
  poke("OrvClnt.dbf", clntAt(4, 1), "ZZ");
  EXPECT_TRUE(reported(checkTableFile(rt_, dir_.file("OrvClnt.dbf")), "OrvClntx.cdx", "falta el registro 4"));
  IntegrityReport movi = checkTableFile(rt_, dir_.file("OrvTrCob.dbf"));
  EXPECT_TRUE(movi.ok());
  ASSERT_EQ(movi.checked.size(), 2u);
  EXPECT_NE(movi.checked[1].find("OrvTrCx1.cdx"), std::string::npos);
}

TEST_F(IntegrityTest, TablesWithOtherExtensionsAreCheckedWhenNamed) {
  std::filesystem::rename(dir_.file("OrvTrCob.dbf"), dir_.file("OrvTrCob.Ini"));
  EXPECT_TRUE(reported(checkFolder(rt_, dir_.path()), "OrvTrCx1.cdx", "índice sin tabla"));
  IntegrityReport r = checkFolder(rt_, dir_.path(), {{"ORVTRCOB.INI"}, {}});
  for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
  EXPECT_EQ(r.checked.size(), 4u);
}

TEST_F(IntegrityTest, AKnownOwnerDecidesBetweenTablesWithTheSameFields) {
  // An empty table of the same fields whose name sorts first and is as near
  // to the index's by name: only what the caller knows pairs them right.
  ASSERT_TRUE(createTable(dir_.file("ORVCLNT.INI"), {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 10, 2}}));
  const FolderKnowledge known{{"ORVCLNT.INI"}, {{"orvclntx.cdx", "orvclnt.dbf"}}};
  IntegrityReport r = checkFolder(rt_, dir_.path(), known);
  for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
  EXPECT_TRUE(checkTableFile(rt_, dir_.file("OrvClnt.dbf"), known).checked.size() == 2u);
  EXPECT_TRUE(checkTableFile(rt_, dir_.file("ORVCLNT.INI"), known).checked.size() == 1u);
}

}  // namespace
}  // namespace orv::tables
