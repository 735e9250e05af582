// The point-of-sale settings of a terminal in a company: defaults where
// nothing was saved, the file per terminal and company, the field checks.
#include <gtest/gtest.h>

#include "numbering/logic/pos_settings.h"
#include "test_company.h"

namespace orv::numbering {
namespace {

using testing::Terminal;
namespace fs = std::filesystem;

class PosSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv_pos_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "EMP00001");
    fs::create_directories(dir_ / "EMP00002");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PosSettingsTest, SavedPerTerminalAndCompany) {
  PosSettings changed{false, true, "3", "C", false, "Impresora de caja"};
  {
    Terminal t(dir_, "TERM1");
    applyPosSettings(t.rt, changed);
    ASSERT_TRUE(savePosSettings(t.s).isOk());
    EXPECT_TRUE(fs::exists(dir_ / "EMP00001" / "TERM1" / "OrvParam.mem"));
  }
  {
    Terminal t(dir_, "TERM1");
    loadPosSettings(t.s);
    EXPECT_EQ(readPosSettings(t.rt), changed);
    // The same terminal in a company where it never saved: the defaults,
    // not the values of the company before.
    t.rt.vars().set("G_CAMINO", expr::Value("EMP00002\\"));
    loadPosSettings(t.s);
    EXPECT_EQ(readPosSettings(t.rt), PosSettings{});
  }
  {
    Terminal other(dir_, "TERM2");
    loadPosSettings(other.s);
    EXPECT_EQ(readPosSettings(other.rt), PosSettings{});
  }
}

TEST_F(PosSettingsTest, FieldChecks) {
  EXPECT_EQ(normalizePriceList("a").value_or("-"), "A");
  EXPECT_EQ(normalizePriceList("D").value_or("-"), "D");
  EXPECT_FALSE(normalizePriceList("E"));
  EXPECT_FALSE(normalizePriceList(""));
  for (const char* ok : {"1", "5", "9", "0"}) EXPECT_TRUE(isWarehouseCode(ok)) << ok;
  for (const char* bad : {"", "A", "10", "-"}) EXPECT_FALSE(isWarehouseCode(bad)) << bad;

  Terminal t(dir_, "TERM1");
  EXPECT_FALSE(checkPriceList(t.s, "E"));
  EXPECT_TRUE(t.ui.logContains("message|Atención.....|Precio debe ser A,B,C ó D"));
  EXPECT_FALSE(checkWarehouse(t.s, "X"));
  EXPECT_TRUE(t.ui.logContains("Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0"));
  // The inventory's warehouse check decides once it is registered.
  t.rt.functions().add("CHECKLASBOD", [](expr::Runtime&, std::vector<expr::Value>& a) {
    return expr::Value(a[0].text() == "1" || a[0].text() == "2");
  });
  EXPECT_TRUE(checkWarehouse(t.s, "2"));
  EXPECT_FALSE(checkWarehouse(t.s, "7"));
}

}  // namespace
}  // namespace orv::numbering
