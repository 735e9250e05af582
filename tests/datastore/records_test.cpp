// Field buffers, the type-ordered writer, the duplicate check, and the data
// store's routines as scripts see them.
#include <gtest/gtest.h>

#include "datastore/logic/field_buffers.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/record_writer.h"
#include "datastore/logic/script_functions.h"
#include "datastore_fixture.h"

namespace orv::datastore {
namespace {

using testing::DatastoreTest;

// A memo field sits between character fields, and there is no logical field, so the tests can see
// AREG place each value by type in field order and skip memos.
const std::vector<FieldDef> kFive = {{"C1", 'C', 5, 0}, {"NOTA", 'M', 10, 0}, {"C2", 'C', 5, 0},
                                     {"N1", 'N', 8, 2}, {"D1", 'D', 8, 0},   {"C3", 'C', 5, 0}};

class RecordsTest : public DatastoreTest {
 protected:
  void SetUp() override {
    registerDatastoreFunctions(s);
    makeTable("T.dbf", kFive);
    ASSERT_TRUE(ABRIR(s, "Tab", "T.dbf", "S"));
  }
  std::string text(const char* field) { return area("Tab").get(field)->text(); }
  // A fixed date keeps date comparisons independent of the day the tests run.
  expr::Date today() { return *expr::Date::fromYmd(2026, 12, 13); }
};

TEST_F(RecordsTest, AregPlacesValuesByTypeInFieldOrder) {
  // Each value goes to the next unfilled field of its own type. A and B fill C1 and C2, the date
  // fills D1, 7 fills N1, C3 stays blank, and true has no logical field to go to.
  ASSERT_TRUE(AREG(s, {expr::Value("A"), expr::Value("B"), expr::Value(today()), expr::Value(7), expr::Value(true)}));
  tables::WorkArea& t = area("Tab");
  EXPECT_EQ(*t.recCount(), 1u);
  EXPECT_EQ(text("C1"), "A    ");
  EXPECT_EQ(text("C2"), "B    ");
  EXPECT_EQ(t.get("D1")->date(), today());
  EXPECT_EQ(t.get("N1")->number().toInt(), 7);
  EXPECT_EQ(text("C3"), "     ");
  EXPECT_EQ(text("NOTA"), "") << "memo fields never receive a value";

  // With a second argument the current record is overwritten.
  ASSERT_TRUE(AREG(s, {expr::Value("Z")}, true));
  EXPECT_EQ(*t.recCount(), 1u);
  EXPECT_EQ(text("C1"), "Z    ");
  EXPECT_EQ(text("C2"), "B    ");

  // A value that does not fit adds nothing.
  EXPECT_FALSE(AREG(s, {expr::Value("X"), expr::Value(123456789)}));
  EXPECT_EQ(*t.recCount(), 1u);
  EXPECT_TRUE(ui.logContains("message|Error.....|No se pudo grabar en Tab"));
}

TEST_F(RecordsTest, AregTakesItsValuesFromAnAliasOrFromBuffers) {
  ASSERT_TRUE(AREG(s, {expr::Value("A"), expr::Value("B"), expr::Value(3)}));
  rt.vars().declarePublic("XC1", expr::Value("P"));
  rt.vars().declarePublic("XN1", expr::Value(9));
  // With X as the source, aregList collects the public variables named X plus a field name, XC1
  // and XN1, giving two values.
  EXPECT_EQ(aregList(s, expr::Value("X")).size(), 2u);
  rt.evaluate("AREG('X')");
  EXPECT_EQ(text("C1"), "P    ");
  EXPECT_EQ(area("Tab").get("N1")->number().toInt(), 9);
  // With an alias as the source, aregList returns the current record's values, one per field in
  // field order.
  std::vector<expr::Value> copy = aregList(s, expr::Value("Tab"));
  ASSERT_EQ(copy.size(), kFive.size());
  EXPECT_EQ(copy[0].text(), "P    ");
}

TEST_F(RecordsTest, BuffersFillBlankOrFromTheRecordAndWriteBackUnderTheLock) {
  ASSERT_TRUE(AREG(s, {expr::Value("A"), expr::Value("B"), expr::Value(3)}));
  // INIC_VAR creates one M-prefixed buffer per field, blank to the field's shape. A character
  // field gets spaces of its width, a number is formatted to its decimals, the date is empty, and
  // a memo gets a single blank. _ME holds one entry per field.
  rt.evaluate("INIC_VAR()");
  EXPECT_EQ(rt.vars().get("MC1").text(), "     ");
  EXPECT_EQ(rt.vars().get("MN1").number().toString(), "0.00");
  EXPECT_TRUE(rt.vars().get("MD1").date().isEmpty());
  EXPECT_EQ(rt.vars().get("MNOTA").text(), " ");
  EXPECT_EQ(rt.evaluate("LEN(_ME)").number().toInt(), 6);

  area("Tab").goTop();
  // IGUAL_VAR copies the current record into the buffers. REPL_VAR writes the buffers back, memo
  // included, and leaves no record lock behind.
  rt.evaluate("IGUAL_VAR()");
  EXPECT_EQ(rt.vars().get("MC2").text(), "B    ");
  rt.vars().set("MC2", expr::Value("NUEVO"));
  rt.vars().set("MNOTA", expr::Value("una nota"));
  rt.evaluate("REPL_VAR()");
  EXPECT_EQ(text("C2"), "NUEVO");
  EXPECT_EQ(text("NOTA"), "una nota");
  EXPECT_TRUE(area("Tab").lockedRecords().empty());

  // At end of file nothing is written.
  area("Tab").goBottom();
  area("Tab").skip(1);
  ASSERT_TRUE(area("Tab").eof());
  rt.vars().set("MC2", expr::Value("FINAL"));
  rt.evaluate("REPL_VAR()");
  area("Tab").goTop();
  EXPECT_EQ(text("C2"), "NUEVO");
  EXPECT_EQ(*area("Tab").recCount(), 1u);

  // LIB_VAR releases the field buffers but keeps memo buffers.
  rt.evaluate("LIB_VAR()");
  EXPECT_FALSE(rt.vars().exists("MC2"));
  EXPECT_TRUE(rt.vars().exists("MNOTA")) << "memo buffers stay";
}

// The tag on CODIGO is built after the eight records are appended, so every key K1 to K8 is
// present.
TEST_F(RecordsTest, ChkdupAllowsTheEditedRecordsOwnKeyOnly) {
  makeTable("K.dbf", {{"CODIGO", 'C', 4, 0}});
  ASSERT_TRUE(ABRIR(s, "K", "K.dbf", "S"));
  tables::WorkArea& k = area("K");
  for (int i = 1; i <= 8; ++i) {
    k.appendBlank();
    k.put("CODIGO", expr::Value("K" + std::to_string(i)));
  }
  ASSERT_TRUE(k.createTag((dir() / "K.cdx").string(), {"Codigo", "CODIGO", "!Deleted()"}).isOk());
  k.goTo(3);
  // LREG holds the record number being edited. A key found at that record is accepted, one found
  // elsewhere is refused with a message, and the record pointer returns to 3 either way.
  rt.vars().declarePublic("LREG", expr::Value(5));
  EXPECT_TRUE(CHKDUP(s, expr::Value("K5"), "Código"));
  EXPECT_EQ(k.recno(), 3u);
  EXPECT_FALSE(ui.logContains("ya existe"));
  EXPECT_FALSE(CHKDUP(s, expr::Value("K7"), "Código"));
  EXPECT_TRUE(ui.logContains("message|Atención.....!!!|Código ya existe"));
  EXPECT_EQ(k.recno(), 3u);
  // With LREG set to -1, every existing key is refused and only an absent key, K9, passes.
  rt.vars().set("LREG", expr::Value(-1));
  EXPECT_FALSE(CHKDUP(s, expr::Value("K5"), "Código"));
  EXPECT_TRUE(CHKDUP(s, expr::Value("K9"), "Código"));
}

TEST_F(RecordsTest, ScriptsReachTheRoutinesByName) {
  EXPECT_EQ(rt.evaluate("NAME('EMP00001\\OrvTrVts.dbf')").text(), "OrvTrVts");
  EXPECT_EQ(rt.evaluate("QUITAR_EXT(QUITAR_CAM('A\\B.C'))").text(), "B");
  EXPECT_EQ(rt.evaluate("GETNEWALIAS('Clie')").text(), "Clie0002");
  EXPECT_TRUE(rt.evaluate("USADA('tab')").logical());
  EXPECT_TRUE(rt.evaluate("IGUALEST({{'CODIGOX','C',8,0}}, {{'CODIGO','C',8,0}})").logical());
  ui.pushButton("No");
  EXPECT_EQ(rt.evaluate("DECIS('¿Seguro?')").text(), "N");
  // ESTATICA with a value stores it and returns nil. Reading uses a name that differs only in
  // case, so the stored name ignores case.
  EXPECT_TRUE(rt.evaluate("ESTATICA('x', 1)").isNil());
  EXPECT_EQ(rt.evaluate("ESTATICA('X')").number().toInt(), 1);
  // DIV_ZERO returns 0 when the divisor is zero; otherwise it gives the plain quotient.
  EXPECT_EQ(rt.evaluate("DIV_ZERO(5, 0)").number().toInt(), 0);
  EXPECT_EQ(rt.evaluate("DIV_ZERO(5, 2)").number().toDouble(), 2.5);
  // MSGMETER returns its block's result and uses the third argument as the dialog title.
  EXPECT_EQ(rt.evaluate("MSGMETER({|m, t, d, f| 41 + 1}, 'Procesando...', 'Por favor espere')").number().toInt(), 42);
  EXPECT_TRUE(ui.logContains("progress|Por favor espere|Procesando..."));
  for (const char* name : {"PUBLIBASES", "NOMBBASES", "CREARDBF", "CREA_FIC", "INIBASES", "PACKBASES", "INDEXBASES",
                           "PACA", "INDEXA", "AUTOMANTEN", "ABRIR", "REC_LOCK", "PROTEGER", "DESPROTEGER", "SEMLOCK",
                           "SEMUNLOCK", "SEMCHECK", "VERIFUSUA", "GNEXIT", "AREG", "CHKDUP", "DUPLICA", "PARE",
                           "KBBELL", "PUBLICA", "EVALUA", "CICLO"})
    EXPECT_TRUE(rt.functions().contains(name)) << name;
}

}  // namespace
}  // namespace orv::datastore
