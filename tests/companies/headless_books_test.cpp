// Books built without the form and the picker: CREAEMPRESA makes a company
// as the creation form does and selects it, SELEEMPRESA selects one by its
// folder (with the user check of the selection), CREAUSUARIO adds a user.
#include <gtest/gtest.h>

#include "companies/logic/companies_functions.h"
#include "companies/logic/company_selection.h"
#include "company_test_support.h"
#include "datastore/logic/template_rows.h"
#include "shell/logic/rights.h"
#include "shell/logic/users_table.h"

namespace orv::companies {
namespace {

using testing::Station;
namespace fs = std::filesystem;
using expr::Value;

// Same per-test installation as the creation tests, plus registerCompanyFunctions on the station
// so the script runtime knows CREAEMPRESA, SELEEMPRESA and CREAUSUARIO.
class HeadlessBooks : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::freshInstallation(std::string("orv_books_") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_FALSE(dir_.empty());
    st_ = std::make_unique<Station>(dir_, "TERM1");
    registerCompanyFunctions(st_->s);
  }
  void TearDown() override {
    st_.reset();
    fs::remove_all(dir_);
  }
  // Evaluates script text in the station's runtime. Callers read the result with text() or
  // logical().
  Value run(const std::string& text) { return st_->rt.evaluate(text); }

  fs::path dir_;
  std::unique_ptr<Station> st_;
};

// CREAEMPRESA returns the new folder name, or "" when refused. Each creation also selects the new
// company, which turns the previous one's activity to "N".
TEST_F(HeadlessBooks, CompaniesAreCreatedAndSelectedByFolder) {
  EXPECT_EQ(run("CREAEMPRESA(\"acme s.a.\", \"900123456\", \"pedro perez\", \"calle 1\")").text(), "EMP00001");
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
  const fs::path co = dir_ / "EMP00001";
  auto own = testing::rowsOf(co / "OrvClnt.dbf");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]["EMPRESA"], "ACME S.A.");
  // The fourth argument lands in DIRECCION, upper-cased like the name.
  EXPECT_EQ(own[0]["DIRECCION"], "CALLE 1");
  EXPECT_EQ(testing::rowsOf(co / "OrvNuDoc.dbf").size(), datastore::nuDocTemplate().rows.size());
  auto reg = testing::rowsOf(dir_ / "ContEmpr.Ini");
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0]["FECH_INI"], expr::Date::today().dtos());
  EXPECT_EQ(testing::activity(co, "TERM1"), "S");

  EXPECT_EQ(run("CREAEMPRESA(\"beta\", \"800\")").text(), "EMP00002");
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00002\\");
  EXPECT_EQ(testing::activity(co, "TERM1"), "N");

  // The folder is given in lower case with a trailing backslash and still selects EMP00001, so
  // neither the case nor the separator matters.
  EXPECT_TRUE(run("SELEEMPRESA(\"emp00001\\\")").logical());
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
  EXPECT_EQ(st_->var("G_EMPRESA"), "ACME S.A.");
  EXPECT_EQ(testing::activity(co, "TERM1"), "S");
  EXPECT_EQ(testing::activity(dir_ / "EMP00002", "TERM1"), "N");
  EXPECT_EQ(rememberedCompany(st_->s), "EMP00001");

  st_->ui.clearLog();
  // An unknown folder is refused with a message, and the current company stays selected.
  EXPECT_FALSE(run("SELEEMPRESA(\"EMP00009\")").logical());
  EXPECT_TRUE(st_->ui.logContains("No existe la empresa EMP00009"));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");

  // An empty tax id refuses the creation: the result is empty, no EMP00003 folder is made, and the
  // selection is unchanged.
  EXPECT_EQ(run("CREAEMPRESA(\"sin nit\", \"\")").text(), "");
  EXPECT_TRUE(st_->ui.logContains("Debe ingresar por lo menos Nombre/Razón Social y CC/Nit"));
  EXPECT_FALSE(fs::exists(dir_ / "EMP00003"));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");
}

TEST_F(HeadlessBooks, UsersAreAddedAndTheSelectionChecksTheUser) {
  ASSERT_EQ(run("CREAEMPRESA(\"acme\", \"900\")").text(), "EMP00001");
  ASSERT_EQ(run("CREAEMPRESA(\"beta\", \"800\")").text(), "EMP00002");
  // CREAUSUARIO(code, name, folder) stores the user with a hashed code, an upper-cased name and
  // the folder with a trailing backslash. matches is given the normalized code.
  EXPECT_TRUE(run("CREAUSUARIO(\"ana1\", \"ana perez\", \"EMP00002\")").logical());
  auto users = shell::readUsers(st_->ws, dir_.string(), "Leer");
  ASSERT_TRUE(users);
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ((*users)[0].nombre, "ANA PEREZ");
  EXPECT_EQ((*users)[0].camino, "EMP00002\\");
  EXPECT_TRUE((*users)[0].hashed);
  EXPECT_TRUE((*users)[0].matches(shell::normalizeCode("ANA1")));

  // "ANA1" counts as the same code as "ana1". Naming a company that does not exist is refused.
  EXPECT_FALSE(run("CREAUSUARIO(\"ANA1\", \"otra\", \"EMP00001\")").logical());
  EXPECT_TRUE(st_->ui.logContains("Código ya existe"));
  EXPECT_FALSE(run("CREAUSUARIO(\"luis\", \"luis\", \"EMP00007\")").logical());
  EXPECT_TRUE(st_->ui.logContains("No existe la empresa EMP00007"));

  // With users, nobody logged in here may enter a company through a script...
  st_->ui.clearLog();
  // The refusal leaves G_CAMINO on EMP00002, the company the last CREAEMPRESA selected.
  EXPECT_FALSE(run("SELEEMPRESA(\"EMP00001\")").logical());
  EXPECT_TRUE(st_->ui.logContains("Usuario NO autorizado para esta Empresa"));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00002\\");
  // ...while the operator of a headless run selects without the user check.
  EXPECT_TRUE(SELEEMPRESA(st_->s, st_->screens, "EMP00001", /*checkUser=*/false));
  EXPECT_EQ(st_->var("G_CAMINO"), "EMP00001\\");

  // Rights from a row with V16 "0" make CREAUSUARIO refuse, and the users table still holds only
  // the first user.
  shell::setCurrentRights(st_->rt, shell::UserRights::fromRow({{"V16", "0"}}));
  EXPECT_FALSE(run("CREAUSUARIO(\"luis\", \"luis\", \"EMP00001\")").logical());
  EXPECT_TRUE(st_->ui.logContains("Usuario no autorizado para este proceso"));
  EXPECT_EQ(shell::readUsers(st_->ws, dir_.string(), "Leer")->size(), 1u);
}

}  // namespace
}  // namespace orv::companies
