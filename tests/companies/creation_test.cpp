// Creating and modifying companies: the first company of an installation
// (reached from an empty register at start), the codes that follow, the
// refused saves, a creation that fails part way, and the modification.
#include <fstream>
#include <set>

#include "companies/logic/company_creation.h"
#include "companies/logic/company_selection.h"
#include <gtest/gtest.h>

#include "company_test_support.h"
#include "datastore/logic/template_rows.h"

namespace orv::companies {
namespace {

using testing::Station;
namespace fs = std::filesystem;
using expr::Value;

class CreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::freshInstallation(std::string("orv_create_") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_FALSE(dir_.empty());
    st_ = std::make_unique<Station>(dir_, "TERM1");
  }
  void TearDown() override {
    st_.reset();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::unique_ptr<Station> st_;
};

// Starting from an empty register, SELEEMPR0 takes one answered form to make the first company and
// then picks index 0 in the picker. The checks follow the new company through the register, its
// folder's tables and indexes, the globals, the title and this terminal's activity.
TEST_F(CreationTest, AnEmptyRegisterLeadsThroughTheFirstCompany) {
  // The name and representative are typed in lower case, but the register and the client row are
  // expected in upper case. The notes text keeps the typed case, as in "Notas de acme s.a.".
  testing::answerForm(st_->ui, "acme s.a.", "900123456", "pedro perez");
  st_->ui.pushIndex(0);  // the picker, once the company exists
  ASSERT_TRUE(SELEEMPR0(st_->s, st_->screens));

  auto reg = testing::rowsOf(dir_ / "ContEmpr.Ini");
  ASSERT_EQ(reg.size(), 1u);
  // The first code is 00001, and the folder is "EMP" followed by that code.
  EXPECT_EQ(reg[0]["CODEMPR"], "00001");
  EXPECT_EQ(reg[0]["CAMINO"], "EMP00001");
  EXPECT_EQ(reg[0]["EMPRESA"], "ACME S.A.");
  EXPECT_EQ(reg[0]["NIT"], "900123456");
  EXPECT_EQ(reg[0]["FECH_INI"], expr::Date::today().dtos());
  EXPECT_TRUE(fs::exists(dir_ / "ContEmx1.cdx"));

  const fs::path co = dir_ / "EMP00001";
  auto clients = testing::rowsOf(co / "OrvClnt.dbf");
  ASSERT_EQ(clients.size(), 1u);
  // The company's own row in OrvClnt.dbf is marked by DPTO "EMPR" and code "00000000".
  EXPECT_EQ(clients[0]["DPTO"], "EMPR");
  EXPECT_EQ(clients[0]["CODIGO"], "00000000");
  EXPECT_EQ(clients[0]["EMPRESA"], "ACME S.A.");
  EXPECT_EQ(clients[0]["REPRESENT"], "PEDRO PEREZ");
  EXPECT_EQ(clients[0]["TEXTO"], "Notas de acme s.a.");

  auto sequences = testing::rowsOf(co / "OrvNuDoc.dbf");
  // The sequence table gets exactly the template's rows, each with a description and a starting
  // number. Its document codes must be exactly the nine listed below.
  ASSERT_EQ(sequences.size(), datastore::nuDocTemplate().rows.size());
  std::set<std::string> codes;
  for (auto& r : sequences) {
    codes.insert(r["T_DOCUM"]);
    EXPECT_FALSE(r["DESCRIP"].empty());
    EXPECT_FALSE(r["NUM_INI"].empty());
  }
  EXPECT_EQ(codes, (std::set<std::string>{"FV", "FP", "CI", "CE", "IE", "IS", "IT", "IA", "OP"}));
  EXPECT_EQ(testing::rowsOf(co / "OrvBalan.dbf").size(), datastore::balanTemplate().rows.size());
  for (const char* index : {"OrvClntx.cdx", "OrvNuDox.cdx", "OrvBlncx.cdx", "OrvTrInx.cdx"})
    EXPECT_TRUE(fs::exists(co / index)) << index;

  // G_CAMINO ends in a backslash, while the register's CAMINO and rememberedCompany hold the bare
  // folder name.
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
  EXPECT_EQ(st_->var("G_ID_EMP"), "00001");
  EXPECT_EQ(st_->screens.title(), "Orvanex Desk - ACME S.A.");
  EXPECT_TRUE(st_->rt.vars().get("LSELEEMPRE").logical());
  // TERM1's activity "S" marks the terminal as working in the new company, and a TERM1 folder with
  // conttrm.ini is made inside it.
  EXPECT_EQ(testing::activity(co, "TERM1"), "S");
  EXPECT_TRUE(fs::exists(co / "TERM1" / "conttrm.ini"));
  EXPECT_EQ(rememberedCompany(st_->s), "EMP00001");
  EXPECT_TRUE(fs::is_directory(dir_ / "Prueba"));
}

// Both queued text answers are nullopt, so no form is completed. With still no company, SELEEMPR0
// returns false, shows the message, sets LERRORINIC and leaves LSELEEMPRE false.
TEST_F(CreationTest, NoCompanyAfterTwoCancelledFormsEndsTheStart) {
  st_->ui.pushText(std::nullopt);
  st_->ui.pushText(std::nullopt);
  EXPECT_FALSE(SELEEMPR0(st_->s, st_->screens));
  EXPECT_TRUE(st_->ui.logContains("message|Atención......|Debe crear una empresa para poder continuar en el Sistema"));
  EXPECT_TRUE(st_->rt.vars().get("LERRORINIC").logical());
  EXPECT_FALSE(st_->rt.vars().get("LSELEEMPRE").logical());
}

// A new code follows the highest one in the register, and a code whose folder already exists on
// disk is passed over.
TEST_F(CreationTest, CodesFollowTheLastOneAndSkipUnfinishedFolders) {
  testing::answerForm(st_->ui, "PRIMERA", "1");
  ASSERT_TRUE(DATOSEMPR(st_->s, st_->screens, 'I'));
  {  // the register's last code is 00007
    // A separate runtime and workspace rewrite the only register row through its index. This makes
    // the register hold 00007 / EMP00007 without using the form.
    expr::Runtime rt;
    tables::Workspace ws(rt);
    auto a = ws.open((dir_ / "ContEmpr.Ini").string(), "R", {.indexes = {(dir_ / "ContEmx1.cdx").string()}});
    ASSERT_TRUE(a.isOk());
    ASSERT_TRUE((*a)->goTop().isOk());
    ASSERT_TRUE((*a)->put("CodEmpr", Value("00007")).isOk());
    ASSERT_TRUE((*a)->put("Camino", Value("EMP00007")).isOk());
    ASSERT_TRUE((*a)->commit().isOk());
  }
  // Renaming the folder keeps disk and register in agreement, so the next creation follows 00007
  // and gets 00008.
  fs::rename(dir_ / "EMP00001", dir_ / "EMP00007");
  testing::answerForm(st_->ui, "OCTAVA", "8");
  ASSERT_TRUE(DATOSEMPR(st_->s, st_->screens, 'I'));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00008\\");
  EXPECT_TRUE(fs::exists(dir_ / "EMP00008" / "OrvClnt.dbf"));

  fs::create_directory(dir_ / "EMP00009");  // a creation elsewhere that never finished
  // EMP00009 exists on disk but not in the register, so this creation skips 9 and takes 00010. The
  // register then has three rows: 00007, 00008 and 00010.
  testing::answerForm(st_->ui, "DECIMA", "10");
  ASSERT_TRUE(DATOSEMPR(st_->s, st_->screens, 'I'));
  EXPECT_EQ(st_->var("G_ID_EMP"), "00010");
  EXPECT_EQ(testing::rowsOf(dir_ / "ContEmpr.Ini").size(), 3u);
  EXPECT_EQ(testing::activity(dir_ / "EMP00008", "TERM1"), "N");  // left for the newer one
  EXPECT_EQ(testing::activity(dir_ / "EMP00010", "TERM1"), "S");
}

// Without a station, ScriptedUi answers the headless form. The first eight texts are "ACME" and
// then "1" seven times. "31-02-2026" is refused with a message and asked again, and "15-03-2026"
// is accepted. The saved start date proves that the second date replaced the first.
TEST(CompanyFormHeadless, AnImpossibleStartDateIsToldAndAskedAgain) {
  ui::ScriptedUi ui;
  for (int i = 0; i < 8; ++i) ui.pushText(i == 0 ? "ACME" : "1");
  ui.pushText("31-02-2026");
  ui.pushText("15-03-2026");
  ui.pushText("");
  HeadlessCompanyScreens screens(ui);
  CompanyForm form = newCompanyForm("00001");
  CompanyForm saved;
  // The save callback copies the form it receives and accepts, so saved holds exactly what
  // editCompany passed on.
  EXPECT_TRUE(screens.editCompany(form, 'I', [&](CompanyForm& f) {
    saved = f;
    return true;
  }));
  EXPECT_TRUE(ui.logContains("message|Atención.....|La fecha 31-02-2026 no existe."));
  EXPECT_EQ(saved.start, *expr::Date::fromYmd(2026, 3, 15));
}

// Each case leaves one required field empty, and "   " counts as empty too. Nothing is created: no
// EMP00001 folder, no register row, and G_CAMINO stays "".
TEST_F(CreationTest, ABlankNameOrTaxIdSavesNothing) {
  const std::pair<const char*, const char*> cases[] = {{"", "900123456"}, {"ACME", "   "}};
  for (const auto& [name, nit] : cases) {
    SCOPED_TRACE(std::string(name) + "/" + nit);
    // The log is cleared for each case, so the message check sees only this case's output.
    st_->ui.clearLog();
    testing::answerForm(st_->ui, name, nit);
    EXPECT_FALSE(DATOSEMPR(st_->s, st_->screens, 'I'));
    EXPECT_TRUE(st_->ui.logContains("message|Error.....|Debe ingresar por lo menos Nombre/Razón Social y CC/Nit"));
    EXPECT_FALSE(fs::exists(dir_ / "EMP00001"));
    EXPECT_TRUE(testing::rowsOf(dir_ / "ContEmpr.Ini").empty());
    EXPECT_EQ(st_->var("G_CAMINO"), "");
  }
}

// With a first company in place, OrvBalan.dbf in the installation root is overwritten with text
// that is not a table. The second creation then fails. It must leave no EMP00002 folder and no
// second register row, and keep PRIMERA selected and in the title.
TEST_F(CreationTest, ACreationThatFailsLeavesNoCompanyBehind) {
  testing::answerForm(st_->ui, "PRIMERA", "1");
  ASSERT_TRUE(DATOSEMPR(st_->s, st_->screens, 'I'));
  std::ofstream(dir_ / "OrvBalan.dbf", std::ios::trunc) << "esto no es una tabla";
  testing::answerForm(st_->ui, "SEGUNDA", "2");
  EXPECT_FALSE(DATOSEMPR(st_->s, st_->screens, 'I'));
  EXPECT_TRUE(st_->ui.logContains("No se pudo crear la empresa."));
  EXPECT_FALSE(fs::exists(dir_ / "EMP00002"));
  EXPECT_EQ(testing::rowsOf(dir_ / "ContEmpr.Ini").size(), 1u);
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
  EXPECT_EQ(st_->screens.title(), "Orvanex Desk - PRIMERA");
}

// A modification ('M') of the selected company rewrites both its register row and its own
// OrvClnt.dbf row, and updates the window title.
TEST_F(CreationTest, ModificationRewritesTheRegisterAndTheOwnRow) {
  testing::answerForm(st_->ui, "ACME", "900123456");
  ASSERT_TRUE(DATOSEMPR(st_->s, st_->screens, 'I'));
  testing::answerForm(st_->ui, "ACME DOS", "900123457", "ANA");
  ASSERT_TRUE(DATOSEMPR(st_->s, st_->screens, 'M'));
  auto reg = testing::rowsOf(dir_ / "ContEmpr.Ini");
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0]["EMPRESA"], "ACME DOS");
  EXPECT_EQ(reg[0]["NIT"], "900123457");
  auto own = testing::rowsOf(dir_ / "EMP00001" / "OrvClnt.dbf");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]["EMPRESA"], "ACME DOS");
  EXPECT_EQ(own[0]["REPRESENT"], "ANA");
  EXPECT_EQ(st_->screens.title(), "Orvanex Desk - ACME DOS");

  // Another terminal working in the company refuses the modification.
  ASSERT_TRUE(testing::addRows(dir_ / "EMP00001" / "kbUsers.dbf", {},
                               {{{"TERMINAL", Value("TERM2")}, {"ACTIVO", Value("S")}}}));
  // A TERM2 row with ACTIVO "S" in the company's kbUsers.dbf makes this modification be refused.
  // The register keeps "ACME DOS".
  st_->ui.clearLog();
  EXPECT_FALSE(DATOSEMPR(st_->s, st_->screens, 'M'));
  EXPECT_TRUE(st_->ui.logContains("En el momento hay Usuarios usando el Sistema."));
  EXPECT_EQ(testing::rowsOf(dir_ / "ContEmpr.Ini")[0]["EMPRESA"], "ACME DOS");
}

}  // namespace
}  // namespace orv::companies
