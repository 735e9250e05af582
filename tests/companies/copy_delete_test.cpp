// Duplicating and deleting companies: which rows a duplication takes over
// and starts afresh, the file copy's refusal of a missing file, the deletion's
// refusal while another terminal works in the company, and folders that are
// never deleted.
#include <fstream>
#include <set>

#include "companies/logic/company_copy.h"
#include "companies/logic/company_creation.h"
#include "companies/logic/company_deletion.h"
#include "companies/logic/company_selection.h"
#include <gtest/gtest.h>

#include "company_test_support.h"

namespace orv::companies {
namespace {

using testing::Station;
namespace fs = std::filesystem;
using expr::Value;

// The suite builds one installation with two companies and some rows. Each test works on its own
// recursive copy, so a deletion or duplication in one test never reaches another.
class CopyDeleteTest : public ::testing::Test {
 protected:
  // ALFA (EMP00001) with clients, suppliers, a cashier and products; BETA (EMP00002) empty.
  static void SetUpTestSuite() {
    // The pid in the folder name keeps parallel runs of the suite apart.
    base_ = testing::freshInstallation("orv_copy");
    ASSERT_FALSE(base_.empty());
    Station st(base_, "SETUP");
    testing::answerForm(st.ui, "ALFA", "1");
    ASSERT_TRUE(DATOSEMPR(st.s, st.screens, 'I'));
    testing::answerForm(st.ui, "BETA", "2");
    ASSERT_TRUE(DATOSEMPR(st.s, st.screens, 'I'));
    // All work areas are closed before the tables are reopened by the separate workspaces in
    // addRows.
    st.ws.closeAll();
    const fs::path a = base_ / "EMP00001";
    auto party = [](const char* dpto, const char* code, const char* name) {
      return std::vector<std::pair<std::string, Value>>{
          {"DPTO", Value(dpto)}, {"CODIGO", Value(code)}, {"EMPRESA", Value(name)}};
    };
    // The clients table holds clients, suppliers and a cashier told apart by DPTO, and its index
    // file is updated along with the rows.
    ASSERT_TRUE(testing::addRows(a / "OrvClnt.dbf", a / "OrvClntx.cdx",
                                 {party("CLIE", "C0000001", "CLIENTE UNO"), party("CLIE", "C0000002", "CLIENTE DOS"),
                                  party("PROV", "P0000001", "PROVEEDOR UNO"), party("CAJA", "K0000001", "CAJERO")}));
    ASSERT_TRUE(testing::addRows(a / "OrvProd.dbf", a / "OrvProdx.cdx",
                                 {{{"NO_PARTE", Value("PROD1")}, {"DESCRIP", Value("UNO")}},
                                  {{"NO_PARTE", Value("PROD2")}, {"DESCRIP", Value("DOS")}}}));
  }
  static void TearDownTestSuite() { fs::remove_all(base_); }
  void SetUp() override {
    // The test's name gives each copy its own folder.
    dir_ = base_.string() + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::copy(base_, dir_, fs::copy_options::recursive);
    st_ = std::make_unique<Station>(dir_, "TERM1");
    // The selection dialog is answered with index 0, so TERM1 works in ALFA when each test begins.
    st_->ui.pushIndex(0);
    ASSERT_TRUE(SELEEMPR0(st_->s, st_->screens));  // working in ALFA
  }
  void TearDown() override {
    st_.reset();
    fs::remove_all(dir_);
  }
  // Reads the whole company register and closes its area again, so a test that opens the register
  // itself finds it closed. A path that is not there fails the test and yields an empty row.
  CompanyRow row(const std::string& camino) {
    auto reg = openRegister(st_->s);
    std::vector<CompanyRow> rows = readRegister(**reg);
    st_->ws.close(kRegisterAlias);
    for (const auto& r : rows)
      if (r.camino == camino) return r;
    ADD_FAILURE() << camino;
    return {};
  }
  // A multiset keeps duplicate codes, so a row copied twice would show up.
  std::multiset<std::string> codes(const fs::path& table, const char* field = "CODIGO") {
    std::multiset<std::string> out;
    for (auto& r : testing::rowsOf(table)) out.insert(r[field]);
    return out;
  }

  static fs::path base_;
  fs::path dir_;
  std::unique_ptr<Station> st_;
};

fs::path CopyDeleteTest::base_;

// GAMMA ends with five parties: ALFA's four and its own row 00000000, made afresh from the form
// answers. Only clients reach the receivables accumulator and only the supplier reaches the
// payables one; the cashier reaches neither, and products are not copied.
TEST_F(CopyDeleteTest, DuplicatingOnlyTheCounterparties) {
  testing::answerForm(st_->ui, "GAMMA", "3");
  ASSERT_TRUE(COPYEMPR(st_->s, st_->screens, row("EMP00001"), {false, true, false}));
  const fs::path g = dir_ / "EMP00003";
  // The new company becomes the selected one.
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00003\\");
  auto parties = testing::rowsOf(g / "OrvClnt.dbf");
  ASSERT_EQ(parties.size(), 5u);
  for (auto& p : parties)
    if (p["CODIGO"] == "00000000") {
      EXPECT_EQ(p["DPTO"], "EMPR");
      EXPECT_EQ(p["EMPRESA"], "GAMMA");
      EXPECT_EQ(p["NIT"], "3");
    }
  EXPECT_EQ(codes(g / "OrvAcCob.dbf"), (std::multiset<std::string>{"C0000001", "C0000002"}));
  EXPECT_EQ(codes(g / "OrvAcPag.dbf"), (std::multiset<std::string>{"P0000001"}));
  EXPECT_TRUE(testing::rowsOf(g / "OrvProd.dbf").empty());
  EXPECT_TRUE(testing::rowsOf(g / "OrvAcInv.dbf").empty());
  EXPECT_EQ(codes(dir_ / "EMP00001" / "OrvClnt.dbf").count("00000000"), 1u);  // the source is untouched

  {  // the copied index is the copied table's: the own row is found by code
    expr::Runtime rt;
    tables::Workspace ws(rt);
    // A seek through the copied index must find a copied row, which holds only if index and table
    // were copied together.
    auto a = ws.open((g / "OrvClnt.dbf").string(), "C", {.indexes = {(g / "OrvClntx.cdx").string()}});
    ASSERT_TRUE(a.isOk());
    auto found = (*a)->seek(Value("C0000002"));
    EXPECT_TRUE(found.isOk() && *found);
  }
}

TEST_F(CopyDeleteTest, DuplicatingProductsSeedsTheirStockRows) {
  testing::answerForm(st_->ui, "DELTA", "4");
  // Copying products gives the stock accumulator one row per part; counterparties are left out, so
  // the clients table holds only the company's own row.
  ASSERT_TRUE(COPYEMPR(st_->s, st_->screens, row("EMP00001"), {true, false, true}));
  const fs::path d = dir_ / "EMP00003";
  EXPECT_EQ(codes(d / "OrvAcInv.dbf", "NO_PARTE"), (std::multiset<std::string>{"PROD1", "PROD2"}));
  EXPECT_EQ(testing::rowsOf(d / "OrvClnt.dbf").size(), 1u);
  // The log shows the products' memo file among the copied files.
  EXPECT_TRUE(st_->ui.logContains("progressText|Origen: EMP00001\\OrvProd.fpt"));
}

TEST_F(CopyDeleteTest, DuplicatingWithNothingChosenIsAPlainCreation) {
  testing::answerForm(st_->ui, "EPSILON", "5");
  ASSERT_TRUE(COPYEMPR(st_->s, st_->screens, row("EMP00001"), {false, false, false}));
  EXPECT_EQ(testing::rowsOf(dir_ / "EMP00003" / "OrvClnt.dbf").size(), 1u);
  EXPECT_TRUE(testing::rowsOf(dir_ / "EMP00003" / "OrvAcCob.dbf").empty());
}

TEST_F(CopyDeleteTest, AMissingSourceFileCopiesNothing) {
  const fs::path target = dir_ / "EMP00002" / "OrvClnt.dbf";
  const auto before = fs::file_size(target);
  // The second source is missing. The target keeps its size, so ALFA's five-row clients table was
  // not copied over BETA's one-row table either. All sources are therefore checked before any
  // copying starts.
  EXPECT_FALSE(COPYFILES(st_->s, st_->screens, {dir_ / "EMP00001" / "OrvClnt.dbf", dir_ / "EMP00001" / "NoHay.dbf"},
                         {target, dir_ / "EMP00002" / "NoHay.dbf"}));
  EXPECT_TRUE(st_->ui.logContains("message|Atención.....!!!|Archivo no encontrado: EMP00001\\NoHay.dbf"));
  EXPECT_EQ(fs::file_size(target), before);
}

TEST_F(CopyDeleteTest, DeletionWaitsForOtherTerminalsAndKeepsTheSelection) {
  // A TERM2 row marked active in BETA stands for another workstation using that company.
  ASSERT_TRUE(testing::addRows(dir_ / "EMP00002" / "kbUsers.dbf", {},
                               {{{"TERMINAL", Value("TERM2")}, {"ACTIVO", Value("S")}}}));
  const CompanyRow beta = row("EMP00002");
  auto reg = openRegister(st_->s, true);
  ASSERT_TRUE(reg.isOk());
  st_->ui.pushButton("Si");
  // Even with the confirmation answered Si, the active user blocks deletion and the files stay.
  EXPECT_EQ(BORRAEMPR(st_->s, **reg, beta), Deletion::Refused);
  EXPECT_TRUE(st_->ui.logContains("En el momento hay Usuarios usando el Sistema."));
  EXPECT_TRUE(fs::exists(dir_ / "EMP00002" / "OrvClnt.dbf"));

  {  // TERM2 leaves BETA
    expr::Runtime rt;
    tables::Workspace ws(rt);
    auto a = ws.open((dir_ / "EMP00002" / "kbUsers.dbf").string(), "U");
    // Marking every row inactive leaves no terminal working in BETA.
    for ((*a)->goTop(); !(*a)->eof(); (*a)->skip(1)) (*a)->put("ACTIVO", Value("N"));
    (*a)->commit();
  }
  st_->ui.pushButton("No");
  // Answering No cancels; answering Si then deletes the folder and its register row, leaving only
  // ALFA, which stays selected.
  EXPECT_EQ(BORRAEMPR(st_->s, **reg, beta), Deletion::Cancelled);
  st_->ui.pushButton("Si");
  EXPECT_EQ(BORRAEMPR(st_->s, **reg, beta), Deletion::Deleted);
  st_->ws.close(kRegisterAlias);
  EXPECT_FALSE(fs::exists(dir_ / "EMP00002"));
  EXPECT_EQ(testing::rowsOf(dir_ / "ContEmpr.Ini").size(), 1u);
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
}

TEST_F(CopyDeleteTest, DeletingTheSelectedCompanyAsksForAnother) {
  // Deleting ALFA while it is selected empties the selection, so a picker follows whose only
  // choice is BETA; TERM1 is then registered as active there.
  st_->ui.pushIndex(0);  // the deletion dialog: ALFA, the selected one
  st_->ui.pushButton("Si");
  st_->ui.pushIndex(0);  // the picker: BETA, now the only one
  ELIMEMPR(st_->s, st_->screens);
  EXPECT_TRUE(st_->ui.logContains("message|Atención|Debe seleccionar una empresa"));
  EXPECT_FALSE(fs::exists(dir_ / "EMP00001"));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00002\\");
  EXPECT_EQ(testing::activity(dir_ / "EMP00002", "TERM1"), "S");
}

// Three register rows point at folders that deletion must refuse. PRUEBA is not an EMP folder,
// EMP00009 is a symlink to a folder outside the installation, and ../EMP1 climbs out of it.
TEST_F(CopyDeleteTest, FoldersOutsideThePatternAreNeverDeleted) {
  const fs::path outside = fs::temp_directory_path() / ("orv_outside_" + std::to_string(::getpid()));
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  fs::create_directory_symlink(outside, dir_ / "EMP00009");
  std::ofstream(dir_ / "Prueba" / "informe.txt") << "keep";
  ASSERT_TRUE(
      testing::addRows(dir_ / "ContEmpr.Ini", dir_ / "ContEmx1.cdx",
                       {{{"CodEmpr", Value("00008")}, {"Camino", Value("PRUEBA")}, {"Empresa", Value("MALA")}},
                        {{"CodEmpr", Value("00009")}, {"Camino", Value("EMP00009")}, {"Empresa", Value("ENLACE")}},
                        {{"CodEmpr", Value("00010")}, {"Camino", Value("../EMP1")}, {"Empresa", Value("FUERA")}}}));
  auto reg = openRegister(st_->s, true);
  ASSERT_TRUE(reg.isOk());
  for (const char* camino : {"PRUEBA", "EMP00009", "../EMP1"}) {
    SCOPED_TRACE(camino);
    CompanyRow r;
    for (const CompanyRow& c : readRegister(**reg))
      if (c.camino == camino) r = c;
    ASSERT_EQ(r.camino, camino);
    st_->ui.pushButton("Si");
    EXPECT_EQ(BORRAEMPR(st_->s, **reg, r), Deletion::Refused);
  }
  st_->ws.close(kRegisterAlias);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "Prueba" / "informe.txt"));
  // None of the rows was removed: ALFA, BETA and the three added rows make five.
  EXPECT_EQ(testing::rowsOf(dir_ / "ContEmpr.Ini").size(), 5u);
  // ELISUBDIR also refuses a parent-directory name outright.
  EXPECT_FALSE(ELISUBDIR(dir_, ".."));
  // The outside folder is removed here because it lies outside dir_, and removing dir_ in TearDown
  // does not follow the symlink into it.
  fs::remove_all(outside);
}

}  // namespace
}  // namespace orv::companies
