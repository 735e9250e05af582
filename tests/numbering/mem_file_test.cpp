// Memory files: every kind of value round-trips, damaged files are
// refused whole, and a file is replaced, never half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "expr/runtime.h"
#include "numbering/logic/mem_file.h"

namespace orv::numbering {
namespace {

namespace fs = std::filesystem;
using expr::Value;

class MemFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv_mem_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(MemFileTest, ValuesRoundTrip) {
  const MemValues values = {
      {"LPOSPRCIVA", Value(true)},
      {"LPOSEDTPRV", Value(false)},
      {"LPOSBOD", Value("1")},
      {"LPOSIMPRS", Value("HP \"LaserJet\" \\ oficina\n2")},
      {"IVA_A", Value(*expr::Number::parse("19.00"))},
      {"NDESC", Value(*expr::Number::parse("-0.125"))},
      {"G_FECINI", Value(*expr::Date::fromYmd(2026, 1, 31))},
      {"DVACIA", Value(expr::Date())},
      {"CMEMCAM", Value("")},
  };
  const fs::path file = dir_ / "OrvParam.mem";
  ASSERT_TRUE(writeMemFile(file, values).isOk());
  auto back = readMemFile(file);
  ASSERT_TRUE(back.isOk()) << back.status().toString();
  ASSERT_EQ(back->size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].first);
    EXPECT_EQ((*back)[i].first, values[i].first);
    EXPECT_EQ((*back)[i].second.type(), values[i].second.type());
    EXPECT_TRUE(expr::valuesEqual((*back)[i].second, values[i].second, true));
  }
  EXPECT_EQ((*back)[4].second.number().toString(), "19.00");  // decimals kept
  EXPECT_FALSE(fs::exists(dir_ / "OrvParam.mem.tmp"));
}

TEST_F(MemFileTest, DamagedTextIsRefusedWhole) {
  const char* damaged[] = {
      "",
      "LPOSBOD C \"1\"\n",               // no header
      "ORVANEX-MEM 1\nLPOSBOD C \"1\n",  // unterminated text
      "ORVANEX-MEM 1\nIVA_A N diecinueve\n",
      "ORVANEX-MEM 1\nLPOSPRCIVA L S\n",
      "ORVANEX-MEM 1\nG_FECINI D 20261341\n",
      "ORVANEX-MEM 1\n1X C \"a\"\n",
      "ORVANEX-MEM 1\nA{}\n",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseMemFile(text).isOk());
  }
  EXPECT_FALSE(formatMemFile({{"LISTA", Value::array({Value(1)})}}).isOk());
}

TEST_F(MemFileTest, RestoreDeclaresAndSaveTakesOnlyTheNamed) {
  expr::Runtime rt;
  rt.vars().declarePublic("LPOSBOD", Value("1"));
  rt.vars().declarePublic("OTRO", Value("x"));
  const fs::path file = dir_ / "kbCamino.mem";
  ASSERT_TRUE(writeMemFile(file, {{"LPOSBOD", Value("3")}, {"CMEMCAM", Value("EMP00002")}}).isOk());
  ASSERT_TRUE(restoreMemVariables(rt, file).isOk());
  EXPECT_EQ(rt.vars().get("LPOSBOD").text(), "3");
  EXPECT_EQ(rt.vars().get("CMEMCAM").text(), "EMP00002");

  ASSERT_TRUE(saveMemVariables(rt, file, {"LPOSBOD", "NOEXISTE"}).isOk());
  auto back = readMemFile(file);
  ASSERT_TRUE(back.isOk());
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(findMemValue(*back, "lposbod")->text(), "3");
  EXPECT_TRUE(restoreMemVariables(rt, dir_ / "nada.mem").isNotFound());
}

}  // namespace
}  // namespace orv::numbering
