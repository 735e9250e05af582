// Permissions from the right strings, the maintenance rule, the runtime
// form of G_PRIOR, and the agreement of the menu tree with the catalogue.
#include <gtest/gtest.h>

#include <set>

#include "expr/runtime.h"
#include "shell/logic/menu_tree.h"
#include "shell/logic/process_state.h"
#include "shell/logic/rights.h"
#include "shell/logic/rights_catalog.h"

namespace orv::shell {
namespace {

// Builds rights from a row with a blank CLAVE, the name ANA and a single right string. The other
// right strings are absent, and the V03 check shows that absent strings allow.
UserRights withV(const char* right, const char* value) {
  return UserRights::fromRow({{"CLAVE", "          "}, {"NOMBRE", "ANA"}, {right, value}});
}

// Each character of a right string gates the entry at that 1-based position. '0' denies; a blank,
// or a position past the end, allows.
TEST(Rights, ThirdCharacterZeroDisablesOnlyTheThirdEntry) {
  UserRights r = withV("V02", "110 1");
  EXPECT_TRUE(r.allows("V02", 1));
  EXPECT_TRUE(r.allows("V02", 2));
  EXPECT_FALSE(r.allows("V02", 3));
  EXPECT_TRUE(r.allows("V02", 4));   // blank enables
  EXPECT_TRUE(r.allows("V02", 5));
  EXPECT_TRUE(r.allows("V02", 9));   // past the end of the string: blank
  EXPECT_TRUE(r.allows("V03", 1));   // another string
}

// permission returns the digit at the position. A non-digit gives 0, and 0 is what disables the
// entry.
TEST(Rights, NonDigitDisablesAMenuEntry) {
  EXPECT_EQ(withV("V05", "X").permission("V05", 1), 0);
  EXPECT_EQ(withV("V05", "2").permission("V05", 1), 2);
}

// Among these cases only the V06 string "0111" denies maintenance. Blank, "1", "X" and allowAll
// all allow it.
TEST(Rights, MaintenanceButtonRule) {
  EXPECT_FALSE(withV("V06", "0111").allowsMaintenance());
  EXPECT_TRUE(withV("V06", "1").allowsMaintenance());
  EXPECT_TRUE(withV("V06", " ").allowsMaintenance());
  EXPECT_TRUE(withV("V06", "X").allowsMaintenance());  // anything else allows
  EXPECT_TRUE(UserRights::allowAll().allowsMaintenance());
}

// The entry code is streamed into the failure message, so a failure names the entry that was
// refused.
TEST(Rights, NoUsersAllowsEverything) {
  UserRights all = UserRights::allowAll();
  for (const auto& e : rightsCatalog()) EXPECT_TRUE(all.allows(e.right, e.position())) << e.code;
}

// PUBLICAR creates the process variables first. Unrestricted rights are stored in G_PRIOR as the
// text "1", restricted ones as an array; currentRights reads either form back.
TEST(Rights, RuntimeFormRoundTrips) {
  expr::Runtime rt;
  PUBLICAR(rt);
  setCurrentRights(rt, UserRights::allowAll());
  EXPECT_EQ(rt.vars().get("G_PRIOR").text(), "1");
  setCurrentRights(rt, withV("V07", "01"));
  ASSERT_TRUE(rt.vars().get("G_PRIOR").isArray());
  UserRights back = currentRights(rt);
  EXPECT_FALSE(back.unrestricted());
  EXPECT_FALSE(back.allows("V07", 1));
  EXPECT_TRUE(back.allows("V07", 2));
}

TEST(RightsCatalog, CodesNameGroupSubgroupAndPosition) {
  const auto& c = rightsCatalog();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front().code, "0101T01");
  EXPECT_EQ(c.back().code, "0908T01");
  EXPECT_EQ(c.back().label, "Seguridad");
  // catalogEntriesFor takes a group and a subgroup; these counts pin the catalogue's shape.
  auto iva = catalogEntriesFor(9, 2);  // Utilidades, Bases de Soporte
  ASSERT_EQ(iva.size(), 5u);
  EXPECT_EQ(iva[0].right, "V10");
  EXPECT_EQ(iva[4].code, "0902T05");
  EXPECT_EQ(catalogEntriesFor(3, 0).size(), 3u);
  EXPECT_EQ(rightsGroupChoices().size(), 9u);
  EXPECT_EQ(utilityCategories().size(), 8u);
}

// Every menu leaf must carry a right, and its pair of right and position must be a catalogue row.
TEST(RightsCatalog, EveryGatedMenuEntryHasItsCatalogueRow) {
  std::set<std::pair<std::string, int>> catalogue;
  for (const auto& e : rightsCatalog()) catalogue.insert({e.right, e.position()});
  for (const MenuEntry* leaf : allMenuLeaves()) {
    ASSERT_FALSE(leaf->right.empty()) << leaf->caption;
    EXPECT_TRUE(catalogue.count({leaf->right, leaf->position})) << leaf->caption;
  }
}

TEST(ProcessState, InitialValues) {
  expr::Runtime rt;
  // The designated initialiser sets only defaultPrinter, which comes back as CLAIMPRES. AELMENU
  // gets one element per catalogue entry.
  PUBLICAR(rt, {.defaultPrinter = "HP"});
  auto& v = rt.vars();
  EXPECT_FALSE(v.get("LERRORINIC").logical());
  EXPECT_FALSE(v.get("LSELEEMPRE").logical());
  EXPECT_EQ(v.get("G_FECHA").text(), expr::Date::today().dtoc());
  EXPECT_EQ(v.get("G_PRUEBA").text(), ".\\Prueba");
  EXPECT_EQ(v.get("CLAIMPRES").text(), "HP");
  EXPECT_EQ(v.get("INDICES").array()->size(), 15u);
  EXPECT_EQ(v.get("LPOSBOD").text(), "1");
  EXPECT_EQ(v.get("SALIDA").text(), "\r");
  EXPECT_TRUE(v.get("IVA_A").number().isZero());
  EXPECT_EQ(v.get("AELMENU").array()->size(), rightsCatalog().size());
  EXPECT_EQ(rt.keyedStore().count("LPREVIEWPOS"), 1u);
}

}  // namespace
}  // namespace orv::shell
