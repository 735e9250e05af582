// CREA_FIC: creation, the upgrade that never loses the table, and a
// process killed at each step of the upgrade.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/table_upgrade.h"
#include "datastore_fixture.h"
#include "tables/table_ops.h"
#include "tables/table_paths.h"

namespace orv::datastore {
namespace {

namespace fs = std::filesystem;
using testing::DatastoreTest;
using testing::TempDir;
using testing::Worker;
using testing::runWorker;

using Row = std::vector<std::pair<std::string, expr::Value>>;

// The new structure inserts CIUDAD and turns CUPO from six characters into a number of width 8
// with 2 decimals, so the upgrade must move fields by name and convert text to numbers.
const std::vector<FieldDef> kOld = {{"CODIGO", 'C', 8, 0}, {"NOMBRE", 'C', 20, 0}, {"NOTA", 'M', 10, 0},
                                    {"CUPO", 'C', 6, 0}};
const std::vector<FieldDef> kNew = {{"CODIGO", 'C', 8, 0}, {"CIUDAD", 'C', 15, 0}, {"NOMBRE", 'C', 20, 0},
                                    {"NOTA", 'M', 10, 0}, {"CUPO", 'N', 8, 2}};

struct Snapshot {
  std::vector<FieldDef> fields;
  std::vector<std::map<std::string, std::string>> rows;  // live records, physical order, field -> text
  // physical is recCount, which includes records marked deleted.
  std::uint32_t physical = 0;
};

class UpgradeTest : public DatastoreTest {
 protected:
  // Five records, the second and fourth marked deleted, memo texts in each.
  void makeOldTable(const std::string& text, const std::vector<FieldDef>& fields = kOld) {
    // CUPO gets a number or a text depending on its type, so the same rows fit either structure.
    bool cupoIsNumeric = false;
    for (const FieldDef& f : fields) cupoIsNumeric = cupoIsNumeric || (f.name == "CUPO" && f.type == 'N');
    std::vector<Row> rows;
    for (int i = 1; i <= 5; ++i)
      rows.push_back({{"CODIGO", expr::Value("C" + std::to_string(i))},
                      {"NOMBRE", expr::Value("Cliente " + std::to_string(i))},
                      {"NOTA", expr::Value("nota larga del cliente " + std::to_string(i) + std::string(200, '.'))},
                      {"CUPO", cupoIsNumeric ? expr::Value(i * 100) : expr::Value(std::to_string(i * 100))}});
    makeTable(text, fields, rows);
    // The table is opened exclusively only to mark records 2 and 4 deleted, and the change is
    // committed before closing.
    auto a = ws.open(resolved(text), "DEL", {tables::ShareMode::Exclusive, false, {}}, ws.lowestFree());
    ASSERT_TRUE(a.isOk());
    for (std::uint32_t r : {2u, 4u}) {
      (*a)->goTo(r);
      (*a)->deleteRecord();
    }
    (*a)->commit();
    ws.close((*a)->number());
  }

  // The program directory and the text are joined directly, because ws.open takes a real path, not
  // program-relative text.
  std::string resolved(const std::string& text) { return dir().string() + "/" + text; }

  Snapshot snapshot(const std::string& text) {
    Snapshot out;
    auto a = ws.open(resolved(text), "SNAP", {}, ws.lowestFree());
    EXPECT_TRUE(a.isOk()) << a.status().toString();
    if (!a) return out;
    out.fields = toFieldDefs((*a)->structure());
    out.physical = *(*a)->recCount();
    for ((*a)->goTop(); !(*a)->eof(); (*a)->skip(1)) {
      std::map<std::string, std::string> row;
      for (const FieldDef& f : out.fields) {
        auto v = (*a)->get(f.name);
        // Text values are kept as they are and numbers as their formatted text. Other types become
        // empty, and "?" marks a field that could not be read.
        row[f.name] = !v ? "?" : v->isText() ? v->text() : v->isNumber() ? v->number().toString() : "";
      }
      out.rows.push_back(row);
    }
    ws.close((*a)->number());
    return out;
  }

  // Records 1, 3 and 5 must survive, with their memos intact. CUPO text such as 100 must become
  // 100.00, and CIUDAD must be blank.
  void expectUpgraded(const Snapshot& after) {
    EXPECT_EQ(after.fields, kNew);
    EXPECT_EQ(after.physical, 3u) << "records marked deleted are not carried over";
    ASSERT_EQ(after.rows.size(), 3u);
    const int kept[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      const auto& row = after.rows[static_cast<std::size_t>(i)];
      EXPECT_EQ(row.at("CODIGO").substr(0, 2), "C" + std::to_string(kept[i]));
      EXPECT_EQ(row.at("NOTA"), "nota larga del cliente " + std::to_string(kept[i]) + std::string(200, '.'));
      EXPECT_EQ(row.at("CUPO"), std::to_string(kept[i] * 100) + ".00") << "text carried into a number";
      EXPECT_EQ(row.at("CIUDAD"), std::string(15, ' '));
    }
  }

  // Work files are those whose names start with TEMPORAL or that end in .ant. Finding none shows
  // the upgrade cleaned up.
  bool anyWorkFiles(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("TEMPORAL", 0) == 0 || e.path().extension() == ".ant") return true;
    }
    return false;
  }
};

TEST_F(UpgradeTest, AMissingTableIsCreatedEmpty) {
  fs::create_directories(dir() / "EMP00001");
  // kNew has a memo field, so creating the table also creates its .fpt file.
  ASSERT_TRUE(CREA_FIC(s, kNew, "EMP00001\\Nueva.dbf", "EMP00001\\").isOk());
  Snapshot t = snapshot("EMP00001/Nueva.dbf");
  EXPECT_EQ(t.fields, kNew);
  EXPECT_EQ(t.physical, 0u);
  EXPECT_TRUE(fs::exists(dir() / "EMP00001" / "Nueva.fpt"));
}

TEST_F(UpgradeTest, AChangedStructureKeepsLiveRecordsAndTheirMemosAndDropsDeletedOnes) {
  makeOldTable("EMP00001/Clientes.dbf");
  // A stale index file is planted to check that the upgrade still ends cleanly, with no work files
  // and no area left open.
  std::ofstream(dir() / "EMP00001" / "Clientes.cdx") << "stale";
  ASSERT_TRUE(CREA_FIC(s, kNew, "EMP00001\\Clientes.dbf", "EMP00001\\").isOk());
  expectUpgraded(snapshot("EMP00001/Clientes.dbf"));
  EXPECT_FALSE(anyWorkFiles(dir() / "EMP00001"));
  EXPECT_TRUE(ws.openAreas().empty());
}

TEST_F(UpgradeTest, AnEqualStructureIsLeftUntouched) {
  std::vector<FieldDef> stored = kNew;
  // CIUDADX begins with CIUDAD, so IGUALEST counts the structures equal.
  stored[1].name = "CIUDADX";  // begins with the defined name: equal
  makeOldTable("EMP00001/Clientes.dbf", stored);
  struct stat before {}, after {};
  ::stat((dir() / "EMP00001" / "Clientes.dbf").c_str(), &before);
  ASSERT_TRUE(CREA_FIC(s, kNew, "EMP00001\\Clientes.dbf", "EMP00001\\").isOk());
  ::stat((dir() / "EMP00001" / "Clientes.dbf").c_str(), &after);
  // An unchanged inode and modification time prove the file was not rewritten. Five physical
  // records shows the deleted ones were kept.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(snapshot("EMP00001/Clientes.dbf").physical, 5u);
}

TEST_F(UpgradeTest, ATableThatLosesItsMemoFieldsLosesItsMemoFile) {
  makeOldTable("EMP00001/Clientes.dbf");
  const std::vector<FieldDef> noMemo = {{"CODIGO", 'C', 8, 0}, {"NOMBRE", 'C', 20, 0}};
  ASSERT_TRUE(CREA_FIC(s, noMemo, "EMP00001\\Clientes.dbf", "EMP00001\\").isOk());
  // The new structure has no memo field, so the memo file is removed while the three live records
  // are copied.
  EXPECT_FALSE(fs::exists(dir() / "EMP00001" / "Clientes.fpt"));
  EXPECT_EQ(snapshot("EMP00001/Clientes.dbf").rows.size(), 3u);
}

TEST_F(UpgradeTest, AValueThatNoLongerFitsStopsTheUpgradeAndKeepsTheOldTable) {
  makeOldTable("EMP00001/Clientes.dbf");
  std::vector<FieldDef> narrow = kNew;
  // CUPO as a number of width 2 cannot hold 100, so copying the very first live record fails.
  narrow[4] = {"CUPO", 'N', 2, 0};  // 100 no longer fits
  tables::Status st = CREA_FIC(s, narrow, "EMP00001\\Clientes.dbf", "EMP00001\\");
  EXPECT_FALSE(st.isOk());
  // The failure message names the field that did not fit, and the old table remains with its
  // structure and all five records.
  EXPECT_NE(st.message().find("CUPO"), std::string::npos) << st.message();
  Snapshot t = snapshot("EMP00001/Clientes.dbf");
  EXPECT_EQ(t.fields, kOld);
  EXPECT_EQ(t.physical, 5u);
  EXPECT_FALSE(anyWorkFiles(dir() / "EMP00001"));
}

TEST_F(UpgradeTest, ATableAnotherProcessHoldsIsNotUpgraded) {
  makeOldTable("EMP00001/Clientes.dbf");
  // The worker opens the table in shared mode, which is still enough to block the upgrade.
  // Answering No to the retry question makes CREA_FIC report busy.
  Worker holder({"hold", dir().string(), "TERM2", "EMP00001\\Clientes.dbf", "S"});
  ASSERT_EQ(holder.readLine(), "ready");
  ui.pushButton("No");
  EXPECT_TRUE(CREA_FIC(s, kNew, "EMP00001\\Clientes.dbf", "EMP00001\\").isBusy());
  EXPECT_TRUE(ui.logContains("FICHERO Clientes NO ESTA DISPONIBLE. ¿ Desea reintentar ?"));
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_EQ(snapshot("EMP00001/Clientes.dbf").fields, kOld);
  // Once the holder has exited, the same call performs the full upgrade.
  ASSERT_TRUE(CREA_FIC(s, kNew, "EMP00001\\Clientes.dbf", "EMP00001\\").isOk());
  expectUpgraded(snapshot("EMP00001/Clientes.dbf"));
}

// The upgrade of a company's counterparty table (the catalogue's structure,
// which adds VENDED) killed after each of its steps: at every point the
// table can be opened complete, old or new, and the next CREA_FIC finishes
// the upgrade.
TEST_F(UpgradeTest, KilledAtEveryStepTheTableIsNeverLost) {
  const CatalogEntry* clnt = findCatalogEntry("ORVCLNT.INI");
  // The target is the catalogue structure for ORVCLNT.INI, and the old structure is the same list
  // without VENDED.
  std::vector<FieldDef> target = catalogFields(*clnt);
  std::vector<FieldDef> old;
  for (const FieldDef& f : target)
    if (f.name != "VENDED") old.push_back(f);
  int crashes = 0;
  bool completed = false;
  // Run k lets the worker's upgrade perform k writes before it dies. The loop ends at the first
  // run that exits normally, with 20 as an upper bound.
  for (int k = 1; k <= 20 && !completed; ++k) {
    SCOPED_TRACE("killed after step " + std::to_string(k));
    TempDir run;
    testing::copyTree(testing::sampleBooks(), run.path());
    // The second session points at this run's copy of the books while sharing the runtime, work
    // areas and interface.
    Session other{rt, ws, ui, run.path()};
    std::vector<Row> rows;
    for (int i = 1; i <= 4; ++i)
      rows.push_back({{"DPTO", expr::Value("CLIE")},
                      {"CODIGO", expr::Value("CLI0000" + std::to_string(i))},
                      {"TEXTO", expr::Value("observaciones " + std::to_string(i))}});
    const fs::path table = run.path() / "EMP00001" / "OrvClnt.dbf";
    // The old table gets four records with record 2 deleted. An old table therefore counts 4
    // physical records and a new one 3, while both have 3 live.
    ASSERT_TRUE(tables::createTable(table.string(), toDescriptors(old)).isOk());
    {
      auto a = ws.open(table.string(), "OLD", {tables::ShareMode::Exclusive, false, {}}, ws.lowestFree());
      ASSERT_TRUE(a.isOk());
      for (const Row& row : rows) {
        (*a)->appendBlank();
        for (const auto& [f, v] : row) (*a)->put(f, v);
      }
      (*a)->goTo(2);
      (*a)->deleteRecord();
      (*a)->commit();
      ws.close((*a)->number());
    }
    const int rc = runWorker({"crea", run.path().string(), "TERM2", "ORVCLNT.INI", "EMP00001\\OrvClnt.dbf"},
                             {"ORV_CRASH_AFTER_WRITES=" + std::to_string(k), "ORV_CRASH_SITES=upgrade"});
    // Only a clean exit or the crash code is acceptable; any other code means the worker failed
    // some other way.
    ASSERT_TRUE(rc == 0 || rc == kCrashExitCode) << rc;
    crashes += rc == kCrashExitCode;
    completed = rc == 0;

    auto check = [&](bool mustBeNew) {
      auto a = ws.open(table.string(), "CHK", {}, ws.lowestFree());
      ASSERT_TRUE(a.isOk()) << a.status().toString();
      // Each open must find one of the two whole structures. The record count and memo texts must
      // match that structure.
      const bool isNew = toFieldDefs((*a)->structure()) == target;
      if (mustBeNew) {
        EXPECT_TRUE(isNew);
      }
      EXPECT_TRUE(isNew || toFieldDefs((*a)->structure()) == old);
      EXPECT_EQ(*(*a)->recCount(), isNew ? 3u : 4u);
      int live = 0;
      for ((*a)->goTop(); !(*a)->eof(); (*a)->skip(1)) {
        ++live;
        const std::string code = (*a)->get("CODIGO")->text();
        // Codes are CLI0000 followed by a digit, so character 7 is the digit that TEXTO must end
        // with.
        EXPECT_EQ((*a)->get("TEXTO")->text(), "observaciones " + code.substr(7, 1));
      }
      EXPECT_EQ(live, 3);
      ws.close((*a)->number());
    };
    // Whatever step it died at, the next look finds a whole table...
    ASSERT_TRUE(finishInterruptedUpgrade(other, "EMP00001\\").isOk());
    check(false);
    // ...and the next structure pass ends with the new one.
    ASSERT_TRUE(CREA_FIC(other, target, "EMP00001\\OrvClnt.dbf", "EMP00001\\").isOk());
    check(true);
    EXPECT_FALSE(anyWorkFiles(run.path() / "EMP00001"));
    EXPECT_FALSE(fs::exists(run.path() / "EMP00001" / "OrvClntx.cdx")) << "its stale index went away";
  }
  EXPECT_TRUE(completed);
  // Eight runs crash before the ninth completes, one for each write step of the upgrade listed in
  // the message.
  EXPECT_EQ(crashes, 8) << "marker, work table, built, table aside, memo aside, table in, memo in, clean-up";
}

}  // namespace
}  // namespace orv::datastore
