// The F4 lookup over a small clients table: where the list starts for a
// typed key, the picker's substring search, the pick written back, fields
// that take no part, the guard against a second lookup, and the name
// lookups that leave the work area as they found it.
#include <gtest/gtest.h>

#include "shell/logic/lookup.h"
#include "shell/logic/name_lookup.h"
#include "shell/logic/process_state.h"
#include "shell_fixture.h"

namespace orv::shell {
namespace {

using testing::ShellTest;

// Each test gets a clients table opened under the alias Clie0002, with four CLIE rows and four
// tags in one cdx file, set to order 1, the Codigo tag. CFUNCION names the current screen, and
// FieldsOfOtherVariablesAndOtherScreensDoNothing shows the lookup depends on it.
class LookupTest : public ShellTest {
 protected:
  void SetUp() override {
    PUBLICAR(rt_);
    const std::string path = dir_.file("OrvClnt.dbf");
    ASSERT_TRUE(tables::createTable(path, {{"DPTO", 'C', 4, 0},
                                           {"CODIGO", 'C', 8, 0},
                                           {"EMPRESA", 'C', 40, 0},
                                           {"REPRESENT", 'C', 30, 0},
                                           {"NIT", 'C', 15, 0}}));
    auto a = ws_.open(path, "Clie0002", {});
    ASSERT_TRUE(a);
    area_ = *a;
    // Code, company name and tax id for each row. REPRESENT is left blank.
    const char* rows[][3] = {{"00000010", "ZAPATERIA LA BOTA", "800100"},
                             {"00000020", "FERRETERIA ACME LTDA", "900200"},
                             {"00000030", "ACME DOS", "777333"},
                             {"00000040", "PANADERIA EL TRIGO", "123456"}};
    for (auto& r : rows) {
      ASSERT_TRUE(area_->appendBlank());
      ASSERT_TRUE(area_->put("DPTO", expr::Value("CLIE")));
      ASSERT_TRUE(area_->put("CODIGO", expr::Value(r[0])));
      ASSERT_TRUE(area_->put("EMPRESA", expr::Value(r[1])));
      ASSERT_TRUE(area_->put("NIT", expr::Value(r[2])));
    }
    const std::string cdx = dir_.file("OrvClntx.cdx");
    ASSERT_TRUE(area_->createTag(cdx, {.name = "Codigo", .keyExpr = "CODIGO"}));
    ASSERT_TRUE(area_->createTag(cdx, {.name = "Empresa", .keyExpr = "EMPRESA"}));
    ASSERT_TRUE(area_->createTag(cdx, {.name = "Represent", .keyExpr = "REPRESENT"}));
    ASSERT_TRUE(area_->createTag(cdx, {.name = "Nit", .keyExpr = "NIT"}));
    ASSERT_TRUE(area_->setOrder(1));
    rt_.vars().set("CFUNCION", expr::Value("VENTAS001"));
    rt_.vars().set("CALICLIE", expr::Value("Clie0002"));
  }

  // Text of a field in the current record, or an empty string when get fails.
  std::string field(const char* name) {
    auto v = area_->get(name);
    return v ? v->text() : std::string();
  }

  tables::WorkArea* area_ = nullptr;
};

struct StartCase {
  const char* key;
  const char* expectedCode;  // record the list starts on
};

class LookupStartTest : public LookupTest, public ::testing::WithParamInterface<StartCase> {};

// The cases show the order of tries: an exact code, a code prefix, a name that begins with the
// key, then a substring of a name or tax id, matched without regard to case.
TEST_P(LookupStartTest, ListStartsWhereTheKeyPoints) {
  positionForKey(*area_, LookupGroup::Counterparty, GetParam().key);
  ASSERT_FALSE(area_->eof());
  EXPECT_EQ(field("CODIGO"), GetParam().expectedCode);
}

// NADA matches nothing, so the list starts at the top of the name order. ACME DOS sorts before
// FERRETERIA, PANADERIA and ZAPATERIA, which puts 00000030 first.
INSTANTIATE_TEST_SUITE_P(Keys, LookupStartTest,
                         ::testing::Values(StartCase{"00000030", "00000030"},  // a code
                                           StartCase{"0000002", "00000020"},   // a code prefix
                                           StartCase{"ACME", "00000030"},      // a name that begins with it
                                           StartCase{"acme l", "00000020"},    // contained in a name
                                           StartCase{"TRIGO", "00000040"},
                                           StartCase{"7773", "00000030"},      // contained in a tax id
                                           StartCase{"NADA", "00000030"}));    // top of the name order

// From the top in code order, "acme" skips 00000010 and stops at the first record containing it,
// 00000020, ahead of ACME DOS. A miss such as ACMEX leaves the record where it was.
TEST_F(LookupTest, SearchFindsTheFirstSubstringMatchAndStaysOtherwise) {
  ASSERT_TRUE(area_->goTop());
  EXPECT_TRUE(LOCALIZA(*area_, "acme", "EMPRESA"));
  EXPECT_EQ(field("CODIGO"), "00000020");
  EXPECT_FALSE(LOCALIZA(*area_, "ACMEX", "EMPRESA"));
  EXPECT_EQ(field("CODIGO"), "00000020");
  EXPECT_TRUE(LOCALIZA(*area_, "123", "NIT"));
  EXPECT_EQ(field("CODIGO"), "00000040");
}

TEST_F(LookupTest, PickWritesTheCodeAndTheName) {
  rt_.vars().set("MCODIGO", expr::Value("        "));
  Lookup lookup;
  bool shown = false;
  // The variable name is accepted in lower case. The picker gets the work area, the group and
  // three columns. Moving to TRIGO and returning true picks that record, whatever "acme ltda"
  // started on.
  bool picked = lookup.run(*session_, "mcodigo", "acme ltda", [&](tables::WorkArea& a, LookupGroup g, const auto& cols) {
    shown = true;
    EXPECT_EQ(g, LookupGroup::Counterparty);
    EXPECT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[1].title, "Nombre/Razón Social");
    EXPECT_TRUE(LOCALIZA(a, "TRIGO", "EMPRESA"));
    return true;
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(picked);
  EXPECT_EQ(rt_.vars().get("MCODIGO").text(), "00000040");
  // MEMPRESA receives the name padded to the field width, so only its first 18 characters are
  // compared.
  EXPECT_EQ(rt_.vars().get("MEMPRESA").text().substr(0, 18), "PANADERIA EL TRIGO");
  // The work area is left in order 1, as it was before the lookup.
  EXPECT_EQ(area_->order(), 1);
}

TEST_F(LookupTest, CancelLeavesTheVariable) {
  rt_.vars().set("MCODIGO", expr::Value("00000010"));
  Lookup lookup;
  // A picker that returns false cancels the lookup, and the variable keeps its old value.
  EXPECT_FALSE(lookup.run(*session_, "MCODIGO", "", [](auto&, auto, const auto&) { return false; }));
  EXPECT_EQ(rt_.vars().get("MCODIGO").text(), "00000010");
}

TEST_F(LookupTest, FieldsOfOtherVariablesAndOtherScreensDoNothing) {
  Lookup lookup;
  int shown = 0;
  auto picker = [&](auto&, auto, const auto&) { return ++shown, true; };
  // MEMPRESA and MNUMERO have no lookup group. After CFUNCION changes to LSTPRODUC, even MCODIGO
  // opens nothing.
  EXPECT_FALSE(lookup.run(*session_, "MEMPRESA", "", picker));
  EXPECT_FALSE(lookup.run(*session_, "MNUMERO", "", picker));  // document numbers: no list
  rt_.vars().set("CFUNCION", expr::Value("LSTPRODUC"));
  EXPECT_FALSE(lookup.run(*session_, "MCODIGO", "", picker));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(lookupGroupOf("XCODPROV"), LookupGroup::Counterparty);
  // NO_PARTE maps to Product because it appears in that group's list of names.
  EXPECT_EQ(lookupGroupOf("NO_PARTE"), LookupGroup::Product);  // occurs within the list
}

TEST_F(LookupTest, SecondLookupInsideThePickerDoesNothing) {
  Lookup lookup;
  int shown = 0;
  // A std::function is needed so the lambda can call run with itself as the picker.
  std::function<bool(tables::WorkArea&, LookupGroup, const std::vector<LookupColumn>&)> picker;
  picker = [&](auto&, auto, const auto&) {
    ++shown;
    EXPECT_TRUE(lookup.running());
    // A second run while the first is still going returns false and does not show the picker
    // again.
    EXPECT_FALSE(lookup.run(*session_, "MCODIGO", "", picker));
    return false;
  };
  lookup.run(*session_, "MCODIGO", "", picker);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(lookup.running());
}

// BUSNOMDI gives the name padded to 40 characters. The unregistered text is 19 characters plus 21
// blanks, and blanks or an unknown code both give it. The order and record set just before must be
// restored afterwards.
TEST_F(LookupTest, NameOfACodeAndTheUnregisteredText) {
  ASSERT_TRUE(area_->setOrder(2));
  ASSERT_TRUE(area_->goBottom());
  const auto recno = area_->recno();
  EXPECT_EQ(BUSNOMDI(*session_, "00000020").substr(0, 20), "FERRETERIA ACME LTDA");
  EXPECT_EQ(BUSNOMDI(*session_, "99999999"), std::string("** NO REGISTRADO **") + std::string(21, ' '));
  EXPECT_EQ(BUSNOMDI(*session_, "        "), std::string("** NO REGISTRADO **") + std::string(21, ' '));
  EXPECT_EQ(area_->order(), 2);
  EXPECT_EQ(area_->recno(), recno);
}

}  // namespace
}  // namespace orv::shell
