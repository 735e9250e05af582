// The general maintenance and its passes over a company.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "datastore/logic/durable_file.h"
#include "datastore/logic/journal_format.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/semaphore.h"
#include "datastore_fixture.h"
#include "sample_accounts.h"

namespace orv::datastore {
namespace {

namespace fs = std::filesystem;
using testing::DatastoreTest;
using testing::NullMeter;

// The fixture copies the sample books into the test directory and selects company TERM1. It then
// appends six client records, marks two of them deleted and closes every area, so each test starts
// with no table open and a packing pass has two deleted records to remove.
class MaintenanceTest : public DatastoreTest {
 protected:
  void SetUp() override {
    testing::copyTree(testing::sampleBooks(), dir());
    sample::selectCompany(s, "TERM1");
    ASSERT_TRUE(ABRIR(s, "Clie", "EMP00001\\OrvClnt.dbf", "S", {"EMP00001\\OrvClntx.cdx"}));
    tables::WorkArea& c = area("Clie");
    // Each record gets a distinct code, C0000001 to C0000006, and NIT, NIT-1 to NIT-6, so a later
    // seek on NIT can show which records survived.
    for (int i = 1; i <= 6; ++i) {
      c.appendBlank();
      c.put("DPTO", expr::Value("CLIE"));
      c.put("CODIGO", expr::Value("C000000" + std::to_string(i)));
      c.put("NIT", expr::Value("NIT-" + std::to_string(i)));
    }
    // goTo takes physical record numbers. Marking records 2 and 5 leaves four live records, the
    // count checked in every tag after maintenance.
    for (std::uint32_t r : {2u, 5u}) {
      c.goTo(r);
      c.deleteRecord();
    }
    // Nothing is left open, so the maintenance passes open the company tables themselves.
    ws.closeAll();
  }

  // Entries of every tag of an index file, opened with its table.
  std::vector<int> tagEntries(const std::string& table, const std::string& index) {
    // The Chk area is opened with the given index file. One count is pushed per order, in the
    // order the area lists them, so the result can be compared with a vector such as eight fours.
    std::vector<int> out;
    EXPECT_TRUE(ABRIR(s, "Chk", table, "S", {index}));
    tables::WorkArea& a = area("Chk");
    for (const auto& o : a.orders()) {
      int n = 0;
      // checkTag calls the callback once per key in the tag, so n ends as the tag's entry count.
      // EXPECT is used instead of ASSERT so that the area is still closed at the end.
      EXPECT_TRUE(o.cdx->checkTag(o.tag, [&](std::string_view, std::uint32_t) { ++n; }).isOk());
      out.push_back(n);
    }
    // The area is closed by number, so a later ABRIR of the same table starts afresh.
    ws.close(a.number());
    return out;
  }
};

// The button answer is queued before AUTOMANTEN runs, because the confirmation question is asked
// inside the call and takes the first queued answer.
TEST_F(MaintenanceTest, RemovesDeletedRecordsFromTablesAndTags) {
  ui.pushButton("Continuar");
  ASSERT_TRUE(AUTOMANTEN(s));
  EXPECT_TRUE(ui.logContains("ask|Atención|Proceder con Automantenimiento General ?"));
  EXPECT_TRUE(ui.logContains("progress|Por favor espere|Procesando datos..."));
  EXPECT_TRUE(ui.logContains("progress|Por favor espere.....|Procesando datos..."));
  EXPECT_TRUE(ui.logContains("progress|Por favor espere.....|Reindexando datos..."));
  EXPECT_TRUE(ui.logContains("progressText|Compactando EMP00001\\OrvClnt.dbf"));
  EXPECT_TRUE(ui.logContains("progressText|Reindexando OrvEmisr.dbf"));
  EXPECT_FALSE(ui.logContains("errores"));
  // The meter's last reported value stays one below its total. Both numbers are pinned as the pass
  // produces them.
  EXPECT_EQ(ui.lastTotal(), 19);
  EXPECT_EQ(ui.lastValue(), 18);

  const std::vector<int> entries = tagEntries("EMP00001\\OrvClnt.dbf", "EMP00001\\OrvClntx.cdx");
  // After packing and reindexing, each of the eight tags holds only the four live records.
  EXPECT_EQ(entries, std::vector<int>(8, 4)) << "four live records in each of the eight tags";
  ASSERT_TRUE(ABRIR(s, "Clie", "EMP00001\\OrvClnt.dbf", "S", {"EMP00001\\OrvClntx.cdx"}));
  tables::WorkArea& c = area("Clie");
  EXPECT_EQ(*c.recCount(), 4u);
  // Order 4 is the NIT tag, as confirmed at the orderInfo check, so the seek on NIT-6 must land on
  // C0000006.
  c.setOrder(4);
  ASSERT_TRUE(c.seek(expr::Value("NIT-6")).isOk());
  EXPECT_TRUE(c.found());
  EXPECT_EQ(c.get("CODIGO")->text(), "C0000006");
  EXPECT_EQ(c.orderInfo(4)->tag.name, "NIT");
  ws.closeAll();
  EXPECT_TRUE(SEMCHECK(s));
  EXPECT_EQ(sample::checkBooks(s), "");
}

// A script that runs a pass inside its progress dialog sees the pass move
// that dialog, and OTEXT replace its text line; outside one the pass runs
// silently.
TEST_F(MaintenanceTest, APassInsideAScriptsProgressDialogMovesIt) {
  // Registration makes MSGMETER, OTEXT and INDEXBASES reachable from rt.evaluate.
  registerDatastoreFunctions(s);
  // The code block runs inside the dialog that MSGMETER opens. It assigns OTEXT before INDEXBASES
  // moves the meter, so the new text must appear when the pass reports progress.
  EXPECT_TRUE(rt.evaluate("MSGMETER({|m, t, d, f| OTEXT := 'Paso dos', INDEXBASES()}, 'Reindexando datos...')")
                  .logical());
  EXPECT_TRUE(ui.logContains("progress|Por favor espere|Reindexando datos..."));
  EXPECT_TRUE(ui.logContains("progressText|Paso dos")) << "the text line follows OTEXT when the meter moves";
  EXPECT_TRUE(ui.logContains("progressText|Reindexando EMP00001\\OrvClnt.dbf"));
  // The log is cleared so that the next check sees only what a pass run outside a dialog writes.
  ui.clearLog();
  EXPECT_TRUE(rt.evaluate("INDEXBASES()").logical());
  EXPECT_FALSE(ui.logContains("progressText"));
  // Once MSGMETER returns, the session no longer points at a script meter, which is why the second
  // INDEXBASES shows nothing.
  EXPECT_EQ(s.scriptMeter, nullptr);
}

TEST_F(MaintenanceTest, CancellingTheQuestionTouchesNothing) {
  // The client table's write time is captured so the test can prove that answering Salir leaves
  // the file unmodified.
  const auto stamp = fs::last_write_time(dir() / "EMP00001" / "OrvClnt.dbf");
  ui.pushButton("Salir");
  EXPECT_FALSE(AUTOMANTEN(s));
  EXPECT_EQ(fs::last_write_time(dir() / "EMP00001" / "OrvClnt.dbf"), stamp);
  // No semaphore file appears, so refusing the question happens before any locking step.
  EXPECT_FALSE(fs::exists(dir() / "EMP00001" / "KBSemaph"));
  EXPECT_FALSE(ui.logContains("progress|"));
}

TEST_F(MaintenanceTest, TheIndexPassCreatesAMissingIndexFile) {
  // Removing the product index makes INDEXBASES build it from scratch. It must come back with
  // three tags, the third keyed on BARRAS, and no .tmp file may be left behind.
  fs::remove(dir() / "EMP00001" / "OrvProdx.cdx");
  NullMeter meter;
  PassOutcome out = INDEXBASES(s, meter);
  EXPECT_TRUE(out.completed) << out.error;
  EXPECT_EQ(tagEntries("EMP00001\\OrvProd.dbf", "EMP00001\\OrvProdx.cdx").size(), 3u);
  ASSERT_TRUE(ABRIR(s, "Prod", "EMP00001\\OrvProd.dbf", "S", {"EMP00001\\OrvProdx.cdx"}));
  EXPECT_EQ(area("Prod").orderInfo(3)->tag.keyExpr, "BARRAS");
  EXPECT_FALSE(fs::exists(dir() / "EMP00001" / "OrvProdx.cdx.tmp"));
}

// The first error ends a pass: the later tables are skipped and the error
// is logged and summed up for the user, not lost.
TEST_F(MaintenanceTest, APassStopsAtItsFirstErrorAndSaysSo) {
  // Overwriting the transaction table with plain text makes it impossible to open, forcing an
  // error in the middle of the pass.
  std::ofstream(dir() / "EMP00001" / "OrvTrCmp.dbf", std::ios::trunc) << "esto no es una tabla";
  NullMeter meter;
  PassOutcome out = INIBASES(s, meter);
  EXPECT_FALSE(out.completed);
  EXPECT_EQ(out.table, "EMP00001\\OrvTrCmp.dbf");
  // The meter stops at the failing table's step, 5, because later tables are skipped.
  EXPECT_EQ(meter.values.back(), 5) << "stopped at the table's step";
  ASSERT_FALSE(s.log.entries().empty());
  EXPECT_NE(s.log.entries().back().find("OrvTrCmp"), std::string::npos);
  // Besides the in-memory log, the error is also written to Orvanex.log in the program directory.
  std::ifstream logFile(dir() / "Orvanex.log");
  std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(logText.find("OrvTrCmp"), std::string::npos);

  ui.pushButton("Continuar");
  // With the same broken table, AUTOMANTEN still returns true but ends with a message naming the
  // table that failed.
  ASSERT_TRUE(AUTOMANTEN(s));
  EXPECT_TRUE(ui.logContains("message|Atención.....|El mantenimiento terminó con errores:;EMP00001\\OrvTrCmp.dbf"));
  EXPECT_TRUE(SEMCHECK(s));
}

// A posting left open that cannot be completed (no rebuild registered for
// its accumulator here) stops the maintenance before it renumbers anything.
TEST_F(MaintenanceTest, AnOpenPostingThatCannotBeCompletedStopsTheMaintenance) {
  // The journal entry describes a Recibo posting that touches the client's account accumulator.
  // Without a registered rebuild for that accumulator, the posting cannot be completed.
  JournalEntry e;
  e.posting = "Recibo";
  e.company = "EMP00001\\";
  e.touches.push_back({"cuenta-cliente", sample::kClient});
  ASSERT_TRUE(writeDurably(dir() / "EMP00001" / "OrvPost-1-1.jnl", formatJournal(e)).isOk());
  // An unchanged write time on the client table shows the maintenance stopped before packing or
  // renumbering.
  const auto stamp = fs::last_write_time(dir() / "EMP00001" / "OrvClnt.dbf");
  ui.pushButton("Continuar");
  EXPECT_FALSE(AUTOMANTEN(s));
  EXPECT_TRUE(ui.logContains("Hay contabilizaciones pendientes que no se pudieron completar"));
  EXPECT_EQ(fs::last_write_time(dir() / "EMP00001" / "OrvClnt.dbf"), stamp);
  EXPECT_TRUE(SEMCHECK(s));

  // Once the sample rebuilds are registered, the same journal can be completed, the maintenance
  // succeeds, and the journal file is removed.
  sample::registerRebuilds(s);
  ui.pushButton("Continuar");
  EXPECT_TRUE(AUTOMANTEN(s));
  EXPECT_FALSE(fs::exists(dir() / "EMP00001" / "OrvPost-1-1.jnl"));
}

}  // namespace
}  // namespace orv::datastore
