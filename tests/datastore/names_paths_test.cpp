// File names, aliases, program-relative paths and the path variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "datastore/logic/file_names.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore_fixture.h"

namespace orv::datastore {
namespace {

namespace fs = std::filesystem;
using testing::DatastoreTest;
using testing::TempDir;
using PathsTest = DatastoreTest;

// Each row gives a path and three expected results. QUITAR_CAM drops the directory part.
// QUITAR_EXT cuts at the first dot, so a.b.c gives a. NAME yields the base name padded or cut to
// eight characters, so kbUsers gains a blank and Comprobantes becomes Comproba.
TEST(FileNames, NameQuitarCamQuitarExt) {
  struct Case {
    const char* path;
    const char* cam;
    const char* ext;
    const char* name;
  };
  const Case cases[] = {
      {"EMP00001\\OrvTrVts.dbf", "OrvTrVts.dbf", "OrvTrVts", "OrvTrVts"},
      {"OrvNuDoc.dbf", "OrvNuDoc.dbf", "OrvNuDoc", "OrvNuDoc"},
      {"EMP00001\\TERMINAL.001\\OrvBufFc.dbf", "OrvBufFc.dbf", "OrvBufFc", "OrvBufFc"},
      {"ORVBASES.INI", "ORVBASES.INI", "ORVBASES", "ORVBASES"},
      {"EMP00001\\kbUsers", "kbUsers", "kbUsers", "kbUsers "},
      {"EMP00001\\Comprobantes.dbf", "Comprobantes.dbf", "Comprobantes", "Comproba"},
      {"a.b.c", "a.b.c", "a", "a       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(QUITAR_CAM(c.path), c.cam);
    EXPECT_EQ(QUITAR_EXT(QUITAR_CAM(c.path)), c.ext);
    EXPECT_EQ(NAME(c.path), c.name);
  }
}

TEST_F(PathsTest, AliasesNeverRepeatAndTheFirstEndsIn0002) {
  // A single counter in the session serves every prefix: the first alias ends in 0002 and the next
  // in 0003, even with a different prefix.
  EXPECT_EQ(GETNEWALIAS(s, "Clie"), "Clie0002");
  EXPECT_EQ(GETNEWALIAS(s, "Movi"), "Movi0003");
  // Starting from 9998, the next alias is Tran10000 and the one after is Tran10001, so the number
  // grows past four digits instead of being cut.
  s.aliasCounter = 9998;
  EXPECT_EQ(GETNEWALIAS(s, "Tran"), "Tran10000");
  EXPECT_EQ(GETNEWALIAS(s, "Tran"), "Tran10001");
}

TEST_F(PathsTest, PathsMatchExistingNamesIgnoringCaseAndKeepNewNamesAsWritten) {
  fs::create_directories(dir() / "EMP00001" / "TERMINAL.001");
  std::ofstream(dir() / "EMP00001" / "ORVCLNT.DBF") << "x";
  struct Case {
    const char* text;
    fs::path expected;
  };
  const Case cases[] = {
      {"EMP00001\\OrvClnt.dbf", dir() / "EMP00001" / "ORVCLNT.DBF"},
      {"emp00001/orvclnt.dbf", dir() / "EMP00001" / "ORVCLNT.DBF"},
      {".\\Prueba", dir() / "Prueba"},
      {"Emp00001\\terminal.001\\OrvBufFc.dbf", dir() / "EMP00001" / "TERMINAL.001" / "OrvBufFc.dbf"},
      {"EMP00001\\\\OrvProd.dbf", dir() / "EMP00001" / "OrvProd.dbf"},
  };
  for (const Case& c : cases) {
    auto p = resolvePath(s, c.text);
    ASSERT_TRUE(p.isOk()) << c.text << ": " << p.status().toString();
    EXPECT_EQ(*p, c.expected) << c.text;
  }
  // programRelativeText turns an absolute path back into backslash text relative to the program
  // directory.
  EXPECT_EQ(programRelativeText(dir(), dir() / "EMP00001" / "ORVCLNT.DBF"), "EMP00001\\ORVCLNT.DBF");
}

TEST_F(PathsTest, PathsLeadingOutsideTheProgramDirectoryAreRefused) {
  TempDir outside;
  fs::create_directories(dir() / "EMP00001");
  // EMP00009 looks like a company folder but is a symlink to a directory outside, so resolving
  // through it must be refused.
  fs::create_directory_symlink(outside.path(), dir() / "EMP00009");
  // Parent steps that climb out, rooted paths in either separator, drive letters, the symlinked
  // folder and an empty text all fail.
  for (const char* text : {"..\\secreto.dbf", "EMP00001\\..\\..\\x.dbf", "\\etc\\passwd", "/etc/passwd",
                           "C:\\OrvContD.INI", "EMP00009\\OrvClnt.dbf", ""}) {
    auto p = resolvePath(s, text);
    EXPECT_FALSE(p.isOk()) << text;
  }
}

// PUBLIBASES builds table and index path variables from the G_CAMINO prefix. Shared files such as
// OrvEmisr.dbf and kbInfAd.Ini get no prefix.
TEST_F(PathsTest, PathVariablesFollowTheSelectedCompany) {
  rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00002\\"));
  PUBLIBASES(s);
  EXPECT_EQ(rt.vars().get("ORVCLNT").text(), "EMP00002\\OrvClnt.dbf");
  EXPECT_EQ(rt.vars().get("ORVTRPX1").text(), "EMP00002\\OrvTrPx1.cdx");
  EXPECT_EQ(rt.vars().get("ORVEMISR").text(), "OrvEmisr.dbf");
  EXPECT_EQ(rt.vars().get("ORVEMISX").text(), "OrvEmisx.cdx");
  EXPECT_EQ(rt.vars().get("KBUSERS").text(), "EMP00002\\kbUsers.dbf");
  EXPECT_EQ(rt.vars().get("ORVCMPIX").text(), "EMP00002\\OrvCmpIx.cdx");
  EXPECT_EQ(rt.vars().get("KBINFAD").text(), "kbInfAd.Ini");
  rt.vars().set("G_CAMINO", expr::Value("EMP00003\\"));
  // After G_CAMINO changes, NOMBBASES rebuilds the variables for the new company prefix.
  NOMBBASES(s);
  EXPECT_EQ(rt.vars().get("ORVACINV").text(), "EMP00003\\OrvAcInv.dbf");
  // indexBesideTable maps a table text to its index text. For kbUsers it returns an empty text.
  EXPECT_EQ(indexBesideTable("EMP00003\\OrvAcInv.dbf"), "EMP00003\\OrvAcIx1.cdx");
  EXPECT_EQ(indexBesideTable("EMP00003\\kbUsers.dbf"), "");
}

}  // namespace
}  // namespace orv::datastore
