// Backup and restore through the menu's routine with the headless screens:
// the archive a backup leaves (standard ZIP, deflated entries under the
// company folder, the saved register row, no indexes), a restore over the
// company, a new company restored and registered, an archive of another
// company refused, the checks before a restore (other terminals) and before
// a backup (a table held exclusively), the saved row checked like a typed
// one, and failures that never end in "Copia terminada".
#include <gtest/gtest.h>
#include <zip.h>

#include <set>

#include "backup/logic/restore.h"
#include "backup/logic/zip_archive.h"
#include "backup_test_support.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/terminals.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/mem_file.h"
#include "tables/integrity.h"

namespace orv::backup {
namespace {

namespace fs = std::filesystem;
using companies::testing::rowsOf;
using testing::folderContents;
using testing::namesIn;
using testing::Terminal;

// Both callbacks ignore the path: the first always answers false, and the second always answers
// the largest 64-bit value.
Media fixedDisk() {
  return {[](const fs::path&) { return false; }, [](const fs::path&) { return ~std::uint64_t{0}; }};
}

// Unlike the accounts tests' helper, this sets a G_CAMINO that already exists and leaves
// USERTERMIN as the Terminal set it, then rebuilds the path variables.
void selectCompany(Terminal& t, const std::string& camino) {
  t.rt.vars().set("G_CAMINO", expr::Value(camino + "\\"));
  datastore::PUBLIBASES(t.s);
}

class BackupRestoreTest : public ::testing::Test {
 protected:
  // Each test works on its own copy of the prepared installation, as terminal TERM1, with an empty
  // destination folder.
  void SetUp() override {
    dir_ = testing::installationWithCompany();
    ASSERT_FALSE(dir_.empty());
    dest_ = testing::uniqueDir("orv-dest");
    fs::create_directories(dest_);
    t_ = std::make_unique<Terminal>(dir_, "TERM1");
  }
  void TearDown() override {
    // The terminal goes first, so its open tables are released before their folders are removed.
    t_.reset();
    fs::remove_all(dir_);
    fs::remove_all(dest_);
  }

  fs::path company() const { return dir_ / "EMP00001"; }

  // A backup of EMP00001 through the menu's routine, saved whole into dest_.
  bool backupThroughMenu() {
    // KBCOMPRZIP takes the queued answers in order: index 0 picks the first row of the company
    // list, then the button, the destination and the last text.
    t_->ui.pushIndex(0);
    t_->ui.pushButton("Aceptar");
    t_->ui.pushText(dest_.string());
    t_->ui.pushText("0");
    return KBCOMPRZIP(t_->s, t_->backupScreens, 'B', fixedDisk());
  }

  // A restore of EMP00001 from `origin` through the menu's routine.
  bool restoreThroughMenu(const fs::path& origin) {
    t_->ui.pushIndex(0);
    t_->ui.pushText(origin.string());
    return KBCOMPRZIP(t_->s, t_->backupScreens, 'R', fixedDisk());
  }

  fs::path dir_, dest_;
  std::unique_ptr<Terminal> t_;
};

TEST_F(BackupRestoreTest, ABackupIsAVerifiedStandardArchiveOfTheCompanyFolder) {
  ASSERT_TRUE(backupThroughMenu());
  // The archive is named after the company folder with the first piece suffix, and a copy equal to
  // it is expected in the installation folder too.
  const fs::path saved = dest_ / "EMP00001.PK1";
  EXPECT_TRUE(t_->ui.logContains("message|Copia terminada|Copia terminada. Ficheros respaldados en " + saved.string()));
  EXPECT_TRUE(compareFiles(saved, dir_ / "EMP00001.PK1"));

  int err = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency as it opens; err receives libzip's
  // error code on failure.
  zip_t* za = zip_open(saved.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(za, nullptr) << err;
  std::set<std::string> names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st), 0);
    names.insert(st.name);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    // rfind with position 0 only looks at the start of the name, so this is a prefix test.
    EXPECT_EQ(std::string(st.name).rfind("EMP00001/", 0), 0u) << st.name;
  }
  zip_discard(za);
  for (const char* wanted : {"EMP00001/InfoEmp.mem", "EMP00001/OrvClnt.dbf", "EMP00001/OrvNuDoc.dbf",
                             "EMP00001/OrvClnt.fpt", "EMP00001/kbUsers.dbf"})
    EXPECT_TRUE(names.count(wanted)) << wanted;
  for (const std::string& n : names) {
    // Indexes, the semaphore file and the work archive must never reach the archive.
    EXPECT_NE(n.substr(n.size() - 4), ".cdx") << n;
    EXPECT_EQ(n.find("KBSemaph"), std::string::npos);
    EXPECT_EQ(n.find("FWBACKUP"), std::string::npos);
  }

  // The backup writes the company's register row into InfoEmp.mem: code, folder, name and a date
  // in CCAMP11.
  auto info = numbering::readMemFile(company() / "InfoEmp.mem");
  ASSERT_TRUE(info);
  EXPECT_EQ(datastore::trimRight(numbering::findMemValue(*info, "CCAMP01")->text()), "00001");
  EXPECT_EQ(datastore::trimRight(numbering::findMemValue(*info, "CCAMP02")->text()), "EMP00001");
  EXPECT_EQ(datastore::trimRight(numbering::findMemValue(*info, "CCAMP03")->text()), "COMERCIAL ANDINA");
  EXPECT_TRUE(numbering::findMemValue(*info, "CCAMP11")->isDate());

  // The company is let go: its semaphore is free and its tables can be locked.
  selectCompany(*t_, "EMP00001");
  EXPECT_TRUE(datastore::SEMCHECK(t_->s));
  auto area = t_->ws.open((company() / "OrvClnt.dbf").string(), "Look");
  ASSERT_TRUE(area);
  EXPECT_TRUE((*area)->lockTable());
}

TEST_F(BackupRestoreTest, WithoutTheFileListNeitherBackupNorRestoreStarts) {
  fs::remove(dir_ / "BACKUP.LST");
  for (char mode : {'B', 'R'}) {
    t_->ui.clearLog();
    EXPECT_FALSE(KBCOMPRZIP(t_->s, t_->backupScreens, mode, fixedDisk()));
    ASSERT_EQ(t_->ui.log().size(), 1u);
    EXPECT_EQ(t_->ui.log()[0], "message|Atención|Falta archivo BACKUP.LST");
  }
}

TEST_F(BackupRestoreTest, ARestoreBringsTheCompanyBackAsItWasBackedUp) {
  ASSERT_TRUE(backupThroughMenu());
  // After the backup, a client row is added and an index removed, so the restore visibly undoes
  // both: 2 rows back to 1, and the index rebuilt.
  ASSERT_TRUE(companies::testing::addRows(company() / "OrvClnt.dbf", company() / "OrvClntx.cdx",
                                          {{{"DPTO", expr::Value("CLIE")}, {"CODIGO", expr::Value("C0000001")}}}));
  fs::remove(company() / "OrvProdx.cdx");
  ASSERT_EQ(rowsOf(company() / "OrvClnt.dbf").size(), 2u);
  const auto registerBefore = rowsOf(dir_ / "ContEmpr.Ini");

  t_->ui.clearLog();
  ASSERT_TRUE(restoreThroughMenu(dest_ / "EMP00001.PK1"));
  EXPECT_TRUE(t_->ui.logContains("La empresa EMP00001 quedó restaurada."));
  EXPECT_EQ(rowsOf(company() / "OrvClnt.dbf").size(), 1u);
  EXPECT_TRUE(fs::exists(company() / "OrvProdx.cdx"));  // the maintenance rebuilt every index
  tables::IntegrityReport report = tables::checkFolder(t_->rt, company().string());
  EXPECT_TRUE(report.ok()) << (report.issues.empty() ? "" : report.issues[0].message);
  // A restore over a registered company leaves the register as it was.
  EXPECT_EQ(rowsOf(dir_ / "ContEmpr.Ini"), registerBefore);
  // No leftover file of the restore may remain in the installation folder.
  for (const std::string& n : namesIn(dir_)) {
    EXPECT_EQ(n.find(".RST"), std::string::npos) << n;
    EXPECT_EQ(n.find(".ANT"), std::string::npos) << n;
    EXPECT_NE(n, "FWBACKUP.TMP");
  }
  selectCompany(*t_, "EMP00001");
  EXPECT_TRUE(datastore::SEMCHECK(t_->s));
}

TEST_F(BackupRestoreTest, PiecesSavedToAFolderRestoreTheCompany) {
  ASSERT_TRUE(backupThroughMenu());
  // The backup leaves its work archive in the company folder; its size sets the piece size here.
  const fs::path work = company() / "FWBACKUP.TMP";
  const std::uint64_t size = fs::file_size(work);
  const fs::path folder = dest_ / "partes";
  fs::create_directories(folder);
  SilentMeter meter;
  // Pieces of size/3 + 1 bytes split the archive into three, e.g. 300 bytes gives 101 + 101 + 98.
  ASSERT_TRUE(FSAVEFILE(t_->s, Archive{work, dir_ / "EMP00001.PK1", size, 0}, "EMP00001",
                        SaveChoice{folder.string(), size / 3 + 1}, meter, fixedDisk()));
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"EMP00001.PK1", "EMP00001.PK2", "EMP00001.PK3"}));
  EXPECT_FALSE(fs::exists(work));  // the work archive goes once saved in pieces
  EXPECT_TRUE(t_->ui.logContains("Copia terminada. Ficheros respaldados en " + (folder / "EMP00001.PK1").string() +
                                 " ... EMP00001.PK3"));

  // The restore is given only the first piece and finds the others beside it.
  ASSERT_TRUE(restoreThroughMenu(folder / "EMP00001.PK1"));
  EXPECT_TRUE(t_->ui.logContains("quedó restaurada"));
  EXPECT_FALSE(fs::exists(dir_ / "FWBACKUP.TMP"));  // the joined work file is removed
}

TEST_F(BackupRestoreTest, ACompanyTheInstallationLacksIsRestoredAndRegistered) {
  ASSERT_TRUE(backupThroughMenu());
  const fs::path other = testing::emptyInstallation();
  ASSERT_FALSE(other.empty());
  {
    Terminal t(other, "TERM9");
    t.ui.pushIndex(0);  // the register is empty: the only row is "Nueva Empresa"
    t.ui.pushText((dest_ / "EMP00001.PK1").string());
    ASSERT_TRUE(KBCOMPRZIP(t.s, t.backupScreens, 'R', fixedDisk()));
    EXPECT_TRUE(t.ui.logContains("choose|ZIP Orvanex  -  Seleccione Empresa a Restaurar"));
    EXPECT_TRUE(t.ui.logContains("askText|Seleccione origen|Origen:"));
    const auto reg = rowsOf(other / "ContEmpr.Ini");
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].at("CODEMPR"), "00001");
    EXPECT_EQ(reg[0].at("CAMINO"), "EMP00001");
    EXPECT_EQ(reg[0].at("EMPRESA"), "COMERCIAL ANDINA");
    EXPECT_EQ(reg[0].at("NIT"), "900111222");
    EXPECT_EQ(reg[0].at("FECH_INI"), expr::Date::today().dtos());
    EXPECT_TRUE(tables::checkFolder(t.rt, (other / "EMP00001").string()).ok());
    // Each user row of the restored company comes back marked inactive.
    for (const auto& row : rowsOf(other / "EMP00001" / "kbUsers.dbf")) EXPECT_EQ(row.at("ACTIVO"), "N");
  }
  fs::remove_all(other);
}

TEST_F(BackupRestoreTest, AnArchiveOfAnotherCompanyIsRefused) {
  ASSERT_TRUE(backupThroughMenu());
  // The copy holds EMP00001's data under EMP00002's name, so the name and the contents disagree.
  fs::copy_file(dest_ / "EMP00001.PK1", dest_ / "EMP00002.PK1");
  const auto before = folderContents(company());
  t_->ui.clearLog();
  EXPECT_FALSE(restoreThroughMenu(dest_ / "EMP00002.PK1"));
  EXPECT_TRUE(t_->ui.logContains("message|Error|Datos a restaurar no corresponden a la empresa seleccionada"));
  // A refused restore must leave every file of the company byte for byte as it was.
  EXPECT_EQ(folderContents(company()), before);
}

TEST_F(BackupRestoreTest, NoRestoreWhileAnotherTerminalWorksInTheCompany) {
  ASSERT_TRUE(backupThroughMenu());
  Terminal other(dir_, "TERM2");
  selectCompany(other, "EMP00001");
  // Another terminal marked active in the company blocks the restore until GNEXIT, with LSELEEMPRE
  // set, lets it go; then the same restore succeeds.
  ASSERT_TRUE(datastore::markTerminalActive(other.s));
  const auto before = folderContents(company());
  t_->ui.clearLog();
  EXPECT_FALSE(restoreThroughMenu(dest_ / "EMP00001.PK1"));
  EXPECT_TRUE(t_->ui.logContains("En el momento hay Usuarios usando el Sistema."));
  EXPECT_EQ(folderContents(company()), before);

  other.rt.vars().set("LSELEEMPRE", expr::Value(true));
  datastore::GNEXIT(other.s);
  EXPECT_TRUE(restoreThroughMenu(dest_ / "EMP00001.PK1"));
}

TEST_F(BackupRestoreTest, NoBackupWhileATableIsHeldExclusively) {
  // A workspace of its own plays the other terminal holding OrvProd.dbf exclusively.
  expr::Runtime rt;
  tables::Workspace ws(rt);
  auto held = ws.open((company() / "OrvProd.dbf").string(), "Held", {tables::ShareMode::Exclusive, false, {}});
  ASSERT_TRUE(held);
  EXPECT_FALSE(backupThroughMenu());
  EXPECT_TRUE(t_->ui.logContains("La tabla OrvProd.dbf está en uso exclusivo por otra terminal."));
  EXPECT_FALSE(t_->ui.logContains("Copia terminada"));
  // A refused backup leaves no archive and no work file, and the company's semaphore is free
  // again.
  EXPECT_FALSE(fs::exists(dest_ / "EMP00001.PK1"));
  EXPECT_FALSE(fs::exists(company() / "FWBACKUP.TMP"));
  selectCompany(*t_, "EMP00001");
  EXPECT_TRUE(datastore::SEMCHECK(t_->s));
}

TEST_F(BackupRestoreTest, AFailedSaveIsToldAndNeverCalledFinished) {
  // The destination exists but is a file, so it must be refused as a missing folder.
  testing::writeFile(dest_ / "archivo", "not a folder");
  t_->ui.pushIndex(0);
  t_->ui.pushButton("Aceptar");
  t_->ui.pushText((dest_ / "archivo").string());
  t_->ui.pushText("0");
  EXPECT_FALSE(KBCOMPRZIP(t_->s, t_->backupScreens, 'B', fixedDisk()));
  EXPECT_TRUE(t_->ui.logContains("No existe la carpeta de destino " + (dest_ / "archivo").string()));
  EXPECT_FALSE(t_->ui.logContains("Copia terminada"));
}

// RESTNMCOM: a folder the register lacks, with a saved row, is registered
// only when the row would pass as a typed one.
TEST_F(BackupRestoreTest, ASavedRegisterRowIsCheckedLikeATypedOne) {
  // Builds CCAMP01 to CCAMP10 as texts from the list, e.g. i = 0 gives "CCAMP01" with the code,
  // and adds CCAMP11 as the date 2024-01-15.
  auto info = [](const char* code, const char* camino, const char* name) {
    numbering::MemValues v;
    const char* texts[] = {code, camino, name, "800123", "", "CALLE 1", "", "", "", ""};
    for (int i = 0; i < 10; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "CCAMP%02d", i + 1);
      v.emplace_back(n, expr::Value(std::string(texts[i])));
    }
    v.emplace_back("CCAMP11", expr::Value(*expr::Date::fromYmd(2024, 1, 15)));
    return v;
  };
  struct Case {
    const char* folder;
    numbering::MemValues values;
    const char* refusal;  // nullptr: registered
  };
  // 41 characters, one past the 40 that EMPRESA allows.
  const std::string longName(41, 'X');
  const Case cases[] = {
      {"EMP00007", info("00008", "EMP00008", "OTRA"), "los datos son de la carpeta EMP00008"},
      {"EMP00007", info("00007", "EMP00001", "OTRA"), "la carpeta EMP00001 no es EMP00007"},
      {"EMP00007", info("7", "EMP7", "OTRA"), "el código 7 no es de cinco dígitos"},
      {"EMP00007", info("00007", "EMP00007", ""), "Debe ingresar por lo menos Nombre/Razón Social y CC/Nit"},
      {"EMP00007", info("00007", "EMP00007", longName.c_str()), "EMPRESA tiene más de 40 caracteres"},
      {"COPIAS", info("00007", "EMP00007", "OTRA"), "la carpeta no se llama EMP y cinco dígitos"},
      {"EMP00007", info("00007", "EMP00007", "DISTRIBUIDORA SUR"), nullptr},
  };
  // Each refused folder is removed before the next case, so RESTNMCOM only ever meets one folder
  // missing from the register.
  for (const Case& c : cases) {
    const fs::path folder = dir_ / c.folder;
    fs::create_directories(folder);
    ASSERT_TRUE(numbering::writeMemFile(folder / "InfoEmp.mem", c.values));
    t_->ui.clearLog();
    const int added = RESTNMCOM(t_->s);
    if (c.refusal) {
      EXPECT_EQ(added, 0) << c.refusal;
      EXPECT_TRUE(t_->ui.logContains(std::string("no se registró:;") + c.refusal)) << c.refusal;
      // The register keeps only its EMP00001 row.
      EXPECT_EQ(rowsOf(dir_ / "ContEmpr.Ini").size(), 1u);
      fs::remove_all(folder);
    } else {
      EXPECT_EQ(added, 1);
      const auto reg = rowsOf(dir_ / "ContEmpr.Ini");
      ASSERT_EQ(reg.size(), 2u);
      EXPECT_EQ(reg[1].at("CODEMPR"), "00007");
      EXPECT_EQ(reg[1].at("CAMINO"), "EMP00007");
      EXPECT_EQ(reg[1].at("EMPRESA"), "DISTRIBUIDORA SUR");
      // The start date comes from CCAMP11 in dtos form rather than from the day of the restore.
      EXPECT_EQ(reg[1].at("FECH_INI"), "20240115");
    }
  }
}

}  // namespace
}  // namespace orv::backup
