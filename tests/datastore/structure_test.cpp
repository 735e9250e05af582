// Structure texts, IGUALEST, CREARDBF and the program directory set-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "datastore/logic/open_table.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/structure_text.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/template_rows.h"
#include "datastore_fixture.h"

namespace orv::datastore {
namespace {

namespace fs = std::filesystem;
using testing::DatastoreTest;

// For every catalogue row, the runtime reader must match the plain parser, and the whole-text
// reader must match the descriptor-by-descriptor reader.
TEST(StructureReading, BothReadingsGiveTheCatalogueListForEveryRow) {
  expr::Runtime rt;
  bool sawLong = false;
  for (const CatalogEntry& e : builtinCatalog()) {
    SCOPED_TRACE(e.key);
    const auto expected = parseStructureText(e.structureText);
    auto read = readStructureText(rt, e.structureText);
    ASSERT_TRUE(read.isOk()) << read.status().toString();
    EXPECT_EQ(*read, expected);
    auto whole = readWholeStructureText(rt, e.structureText);
    auto stepwise = readStructureTextByDescriptor(rt, e.structureText);
    ASSERT_TRUE(whole.isOk() && stepwise.isOk());
    EXPECT_EQ(*whole, *stepwise);
    // At least one row must reach kLongStructureText characters, so the long-text reading is also
    // covered.
    sawLong = sawLong || e.structureText.size() >= kLongStructureText;
  }
  EXPECT_TRUE(sawLong) << "no catalogue text of 498 characters or more";
}

// Thirty descriptors padded with blanks and a lower-case type letter exceed the long-text
// threshold. The type must still read as N with width 12 and 2 decimals.
TEST(StructureReading, ALongTextWithBlanksAndLowerCaseReadsLikeTheShortOne) {
  expr::Runtime rt;
  std::string text = " { ";
  std::vector<FieldDef> expected;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "CAMPO" + std::to_string(i);
    text += std::string(i ? " , " : "") + "{ '" + name + "' , \"n\" , 12 , 2 }";
    expected.push_back({name, 'N', 12, 2});
  }
  text += " } ";
  ASSERT_GE(text.size(), kLongStructureText);
  auto read = readStructureText(rt, text);
  ASSERT_TRUE(read.isOk()) << read.status().toString();
  EXPECT_EQ(*read, expected);
}

// Each text is refused both as written and padded to the long-text length, so both reading paths
// reject calls, variables, three-part descriptors, two-letter types, missing or unbalanced braces,
// and an empty text.
TEST(StructureReading, OnlyPlainLiteralsAreEvaluated) {
  expr::Runtime rt;
  bool called = false;
  rt.functions().add("TRAMPA", [&](expr::Runtime&, std::vector<expr::Value>&) {
    called = true;
    return expr::Value("X");
  });
  for (const char* text : {"{{TRAMPA(),\"C\",8,0}}", "{{\"A\",\"C\",G_CAMINO,0}}", "{{\"A\",\"C\",8}}",
                           "{{\"A\",\"CC\",8,0}}", "{\"A\",\"C\",8,0}", "{{\"A\",\"C\",8,0}", ""}) {
    EXPECT_FALSE(readStructureText(rt, text).isOk()) << text;
    std::string padded = std::string(text) + std::string(kLongStructureText, ' ');
    EXPECT_FALSE(readStructureText(rt, padded).isOk()) << text;
  }
  // TRAMPA never runs, which proves no function call inside a structure text is evaluated.
  EXPECT_FALSE(called);
}

// Fields are compared by position. A stored name may be longer if it begins with the defined name,
// but a shorter one fails. Type, width, decimals, order and field count must all match.
TEST(Igualest, ComparesPositionByPositionWithPrefixNames) {
  const std::vector<FieldDef> defined = {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'D', 8, 0}};
  struct Case {
    const char* what;
    std::vector<FieldDef> existing;
    bool equal;
  };
  const Case cases[] = {
      {"the same", defined, true},
      {"stored name longer", {{"CODIGOX", 'C', 8, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'D', 8, 0}}, true},
      {"stored name shorter", {{"CODIG", 'C', 8, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'D', 8, 0}}, false},
      {"reordered", {{"SALDO", 'N', 16, 2}, {"CODIGO", 'C', 8, 0}, {"FECHA", 'D', 8, 0}}, false},
      {"width", {{"CODIGO", 'C', 10, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'D', 8, 0}}, false},
      {"decimals", {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 16, 3}, {"FECHA", 'D', 8, 0}}, false},
      {"type", {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'C', 8, 0}}, false},
      {"one more field", {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'D', 8, 0}, {"X", 'L', 1, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IGUALEST(c.existing, defined), c.equal) << c.what;
}

class ProgramSetupTest : public DatastoreTest {
 protected:
  // rowsOf opens the file in the lowest free area with an empty alias, counts the visible records
  // and closes the area again. It gives 0 when the open or the count fails.
  std::uint32_t rowsOf(const std::string& file) {
    auto a = ws.open((dir() / file).string(), "", {}, ws.lowestFree());
    EXPECT_TRUE(a.isOk()) << file;
    if (!a) return 0;
    auto n = (*a)->countVisible();
    ws.close((*a)->number());
    return n ? *n : 0;
  }
};

TEST_F(ProgramSetupTest, CreatesTheCatalogueTemplatesAndSeedTablesOnceAndKeepsUserData) {
  // Set-up writes ORVBASES.INI with one row per catalogue entry, its index, template files such as
  // ORVCLNT.INI, and seed tables holding their template rows. It leaves no .orvsetup file behind.
  ASSERT_TRUE(initializeProgramDirectory(s).isOk());
  EXPECT_EQ(rowsOf("ORVBASES.INI"), builtinCatalog().size());
  EXPECT_TRUE(fs::exists(dir() / "OrvBases.cdx"));
  EXPECT_TRUE(fs::exists(dir() / "ORVCLNT.INI"));
  EXPECT_FALSE(fs::exists(dir() / ".orvsetup"));
  EXPECT_EQ(rowsOf("OrvNuDoc.dbf"), nuDocTemplate().rows.size());
  EXPECT_EQ(rowsOf("OrvBalan.dbf"), balanTemplate().rows.size());

  // The user moves a sequence and drops a catalogue row; a second start keeps
  // the one and gives back the other.
  {
    auto a = ws.open((dir() / "OrvNuDoc.dbf").string(), "N", {}, ws.lowestFree());
    ASSERT_TRUE(a.isOk());
    (*a)->goTop();
    (*a)->put("NUM_INI", expr::Value("00000777"));
    (*a)->commit();
    ws.close((*a)->number());
    auto c = ws.open((dir() / "ORVBASES.INI").string(), "C", {}, ws.lowestFree());
    ASSERT_TRUE(c.isOk());
    (*c)->goBottom();
    (*c)->deleteRecord();
    (*c)->commit();
    ws.close((*c)->number());
  }
  // A second set-up keeps the user's edited NUM_INI and restores the deleted catalogue row.
  ASSERT_TRUE(initializeProgramDirectory(s).isOk());
  EXPECT_EQ(rowsOf("ORVBASES.INI"), builtinCatalog().size());
  auto a = ws.open((dir() / "OrvNuDoc.dbf").string(), "N", {}, ws.lowestFree());
  ASSERT_TRUE(a.isOk());
  (*a)->goTop();
  EXPECT_EQ((*a)->get("NUM_INI")->text(), "00000777");
  ws.closeAll();
  for (const CatalogEntry& e : builtinCatalog()) {
    // After set-up, CREARDBF gives the catalogue's own field list for every key.
    auto fields = CREARDBF(s, e.key, true);
    ASSERT_TRUE(fields.isOk()) << e.key << ": " << fields.status().toString();
    EXPECT_EQ(*fields, catalogFields(e)) << e.key;
  }
}

TEST_F(ProgramSetupTest, CreardbfTakesTheCatalogueRowOrTheTemplateTable) {
  ASSERT_TRUE(initializeProgramDirectory(s).isOk());
  // Removing the catalogue index and one template lets the test see which of them CREARDBF
  // restores.
  fs::remove(dir() / "OrvBases.cdx");
  fs::remove(dir() / "ORVPROD.INI");
  // The key is matched regardless of case. The second argument true means the template file itself
  // is not rewritten.
  auto fields = CREARDBF(s, "orvprod.ini", true);
  ASSERT_TRUE(fields.isOk()) << fields.status().toString();
  EXPECT_EQ(*fields, catalogFields(*findCatalogEntry("ORVPROD.INI")));
  EXPECT_TRUE(fs::exists(dir() / "OrvBases.cdx")) << "the index is built on first use";
  EXPECT_FALSE(fs::exists(dir() / "ORVPROD.INI")) << "no refresh with a second argument";
  ASSERT_TRUE(CREARDBF(s, "ORVPROD.INI").isOk());
  EXPECT_TRUE(fs::exists(dir() / "ORVPROD.INI")) << "the template is refreshed";

  const std::vector<FieldDef> own = {{"CLAVE", 'C', 4, 0}, {"VALOR", 'N', 10, 2}};
  // MIPLANT.INI has no catalogue row, so CREARDBF reads its structure from the template table.
  // Because that table already holds a record, it is left as it is.
  makeTable("MIPLANT.INI", own, {{{"CLAVE", expr::Value("A")}}});
  auto fromTemplate = CREARDBF(s, "MIPLANT.INI");
  ASSERT_TRUE(fromTemplate.isOk());
  EXPECT_EQ(*fromTemplate, own);
  auto t = ws.open((dir() / "MIPLANT.INI").string(), "T", {}, ws.lowestFree());
  ASSERT_TRUE(t.isOk());
  EXPECT_EQ(*(*t)->recCount(), 1u) << "a template with records is not rewritten";
  ws.closeAll();

  // An unknown key gives NotFound and leaves no area open.
  EXPECT_TRUE(CREARDBF(s, "NOEXISTE.INI").status().isNotFound());
  EXPECT_TRUE(ws.openAreas().empty());
}

}  // namespace
}  // namespace orv::datastore
