// ABRIR: the alias in use, a table another process holds, index files,
// INDICES and more than fifteen open tables.
#include <gtest/gtest.h>

#include "datastore/logic/open_table.h"
#include "datastore_fixture.h"

namespace orv::datastore {
namespace {

using testing::DatastoreTest;
using testing::Worker;

// The table holds two records in physical order B then A. Their NIT values are 900 and 100, so NIT
// order reverses them.
class OpenTableTest : public DatastoreTest {
 protected:
  void SetUp() override {
    makeTable("EMP00001/OrvClnt.dbf", {{"CODIGO", 'C', 8, 0}, {"NIT", 'C', 15, 0}},
              {{{"CODIGO", expr::Value("B")}, {"NIT", expr::Value("900")}},
               {{"CODIGO", expr::Value("A")}, {"NIT", expr::Value("100")}}});
  }
};

// The alias check ignores case. A refused ABRIR selects the area already using that alias and
// moves it to record 1, without opening a second area.
TEST_F(OpenTableTest, AnAliasInUseIsReportedAndItsAreaMovesToTheFirstRecord) {
  ASSERT_TRUE(ABRIR(s, "Clie0002", "EMP00001\\OrvClnt.dbf", "S"));
  area("Clie0002").goBottom();
  // Selecting area 0 first proves that the later current-area check was set by the refused ABRIR.
  ws.select(0);
  EXPECT_TRUE(USADA(s, "CLIE0002"));
  EXPECT_FALSE(ABRIR(s, "clie0002", "EMP00001\\OrvClnt.dbf", "S"));
  EXPECT_TRUE(ui.logContains("message|Atención.... Error|Atención..... Alias   << clie0002 >>   ya está en uso....."));
  EXPECT_EQ(ws.current(), &area("Clie0002"));
  EXPECT_EQ(area("Clie0002").recno(), 1u);
  EXPECT_EQ(ws.openAreas().size(), 1u);
}

TEST_F(OpenTableTest, IndexFilesOpenInOrderAndAreNotedInIndices) {
  // A lower-case path without extension still finds OrvClnt.dbf.
  ASSERT_TRUE(ABRIR(s, "Clie", "emp00001\\orvclnt", "S"));
  // The Nit tag, filtered on !Deleted(), is written into the company's index file so that the next
  // ABRIR can attach it.
  ASSERT_TRUE(area("Clie").createTag((dir() / "EMP00001" / "OrvClntx.cdx").string(),
                                     {"Nit", "NIT", "!Deleted()"}).isOk());
  ws.closeAll();
  ASSERT_TRUE(ABRIR(s, "Clie", "EMP00001\\OrvClnt.dbf", "N", {"EMP00001\\OrvClntx.cdx"}));
  // The first index file's first tag becomes the active order, so goTop lands on code A, whose NIT
  // 100 sorts before 900.
  EXPECT_EQ(area("Clie").order(), 1);
  area("Clie").goTop();
  EXPECT_EQ(area("Clie").get("CODIGO")->text().substr(0, 1), "A");
  // indicesEntry holds the index text ABRIR was given, kept per area number.
  EXPECT_EQ(indicesEntry(s, area("Clie").number()), "EMP00001\\OrvClntx.cdx");
  EXPECT_FALSE(ABRIR(s, "Otro", "EMP00001\\NoExiste.dbf", "S"));
  EXPECT_TRUE(ui.logContains("message|Error.....|No se pudo abrir EMP00001\\NoExiste.dbf"));
}

TEST_F(OpenTableTest, ASixteenthTableOpensAndIsBookedLikeTheOthers) {
  // Twenty areas are opened on the same table, with no index files.
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(ABRIR(s, "T" + std::to_string(i), "EMP00001\\OrvClnt.dbf", "S", {})) << i;
  }
  EXPECT_EQ(area("T16").number(), 16);
  makeTable("EMP00001/X.dbf", {{"A", 'C', 1, 0}});
  ASSERT_TRUE(area("T1").createTag((dir() / "EMP00001" / "X.cdx").string(), {"A", "CODIGO", ""}).isOk());
  // Closing areas 1 and 16 frees them. The next two ABRIR calls take the lowest free area first,
  // so Dieciseis gets 1 and Otra gets 16.
  ws.close("T1");
  ws.close("T16");
  ASSERT_TRUE(ABRIR(s, "Dieciseis", "EMP00001\\OrvClnt.dbf", "S", {"EMP00001\\X.cdx"}));
  EXPECT_EQ(area("Dieciseis").number(), 1);
  ASSERT_TRUE(ABRIR(s, "Otra", "EMP00001\\OrvClnt.dbf", "S", {"EMP00001\\X.cdx"}));
  EXPECT_EQ(area("Otra").number(), 16);
  EXPECT_EQ(indicesEntry(s, 16), "EMP00001\\X.cdx");
  // INDICES only grows to the highest area opened with index files, which is 16 here.
  EXPECT_EQ(rt.evaluate("LEN(INDICES)").number().toInt(), 16) << "grown to the highest area opened with indexes";
}

// Another workstation holds the table exclusively: two attempts, the
// warning tones and the question, again on "Si", false on "No"; once it
// lets go the table opens.
TEST_F(OpenTableTest, ATableHeldByAnotherProcessAsksWhetherToRetry) {
  // The worker is a separate process for terminal TERM2 that opens the table exclusively. It
  // prints ready once it holds the table.
  Worker holder({"hold", dir().string(), "TERM2", "EMP00001\\OrvClnt.dbf", "E"});
  ASSERT_EQ(holder.readLine(), "ready");
  // Si answers the first question and triggers a retry; No answers the second, and ABRIR gives up.
  // That yields two questions and two warning tones.
  ui.pushButton("Si");
  ui.pushButton("No");
  EXPECT_FALSE(ABRIR(s, "Clie", "EMP00001\\OrvClnt.dbf", "S"));
  int questions = 0, tones = 0;
  for (const std::string& line : ui.log()) {
    questions += line == "ask|Seleccione su opción|FICHERO OrvClnt NO ESTA DISPONIBLE. ¿ Desea reintentar ?";
    tones += line == "tones";
  }
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(tones, 2);
  EXPECT_FALSE(USADA(s, "Clie"));
  // finish waits for the worker to exit and release the table, after which an exclusive open
  // succeeds.
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_TRUE(ABRIR(s, "Clie", "EMP00001\\OrvClnt.dbf", "E"));
}

}  // namespace
}  // namespace orv::datastore
