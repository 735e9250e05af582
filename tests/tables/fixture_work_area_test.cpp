// The foreign fixture through a work area: every value as the listing says,
// every tag of its compound index traversed in the listed order with
// deleted records hidden, and the integrity check finds nothing wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "expr/runtime.h"
#include "tables/integrity.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// Unlike a getline split, this keeps a trailing empty column. For example, "a\t" gives {"a",""}.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> cols;
  std::string cur;
  for (char c : line) {
    if (c == '\t') {
      cols.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  cols.push_back(cur);
  return cols;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class FixtureArea : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::fixturesDir();
    // A skip in SetUp also skips the test body.
    if (dir_.empty()) GTEST_SKIP() << "fixtures absent";
    OpenOptions opt;
    opt.readOnly = true;
    opt.indexes = {dir_ + "/clientes.cdx"};
    auto a = ws_.open(dir_ + "/clientes.dbf", "CLIENTES", opt);
    ASSERT_TRUE(a) << a.status().toString();
    area_ = *a;
  }

  std::string dir_;
  expr::Runtime rt_;
  // rt_ is declared before ws_, so it is constructed first and can be handed to the workspace.
  Workspace ws_{rt_};
  WorkArea* area_ = nullptr;
};

TEST_F(FixtureArea, EveryValueReadsAsListed) {
  auto rows = lines(dir_ + "/clientes.records.tsv");
  ASSERT_TRUE(area_->setOrder(0));
  // Deleted records must be read like the others, so the listing and the table can be compared row
  // by row.
  ws_.settings().hideDeleted = false;
  for (std::uint32_t r = 1; r <= rows.size(); ++r) {
    auto c = split(rows[r - 1]);
    ASSERT_TRUE(area_->goTo(r));
    EXPECT_EQ(area_->deleted(), c[1] == "*") << r;
    EXPECT_EQ(area_->get("DPTO")->text(), c[2]);
    EXPECT_EQ(area_->get("CODIGO")->text(), c[3]);
    EXPECT_EQ(rtrim(area_->get("EMPRESA")->text()), c[4]) << r;
    EXPECT_EQ(rtrim(area_->get("NIT")->text()), c[5]);
    EXPECT_EQ(area_->get("DIAS")->number().toInt(), std::stoll(c[6])) << r;
    EXPECT_EQ(area_->get("SALDO")->number().format(2), expr::Number::parse(c[7])->format(2)) << r;
    EXPECT_EQ(area_->get("ALTA")->date().dtos(), c[8]) << r;
    EXPECT_EQ(area_->get("ACTIVO")->logical(), c[9] == "T");
    EXPECT_EQ(area_->get("TEXTO")->text(), c[10]) << r;
  }
}

TEST_F(FixtureArea, EveryTagRunsInTheListedOrder) {
  // Order numbers run from 1 to 7 here.
  ASSERT_EQ(area_->orderCount(), 7);
  for (int n = 1; n <= area_->orderCount(); ++n) {
    std::string tag = area_->orderInfo(n)->tag.name;
    std::string listing = dir_ + "/clientes.order." + tag + ".txt";
    std::vector<std::uint32_t> expected;
    for (const auto& l : lines(listing)) expected.push_back(static_cast<std::uint32_t>(std::stoul(l)));
    // The listing file names the tag in its own case.
    if (expected.empty()) {
      // Each candidate name is uppercased and compared with the stored tag name. A match supplies
      // the listing for that tag.
      for (const char* name : {"Codigo", "Empresa", "DepCodi", "AltaCod", "Saldo", "Alta", "DiasU"}) {
        std::string cand = dir_ + "/clientes.order." + name + ".txt";
        std::string upperName = name;
        for (char& ch : upperName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upperName == tag)
          for (const auto& l : lines(cand)) expected.push_back(static_cast<std::uint32_t>(std::stoul(l)));
      }
    }
    ASSERT_FALSE(expected.empty()) << tag;
    ASSERT_TRUE(area_->setOrder(n));
    std::vector<std::uint32_t> got;
    // The walk runs from the top until eof. Records reached only by skipping follow the tag order
    // and the workspace's handling of deleted records.
    Status s = area_->goTop();
    while (s.isOk() && !area_->eof()) {
      got.push_back(area_->recno());
      s = area_->skip(1);
    }
    ASSERT_TRUE(s) << s.toString();
    EXPECT_EQ(got, expected) << tag;
  }
}

TEST_F(FixtureArea, SeeksFindByCharacterNumberAndDate) {
  ASSERT_TRUE(area_->setOrder("Codigo"));
  // Character, numeric and date seeks each land on record 2 in their own order.
  EXPECT_TRUE(*area_->seek(expr::Value("00015838")));
  EXPECT_EQ(area_->recno(), 2u);
  ASSERT_TRUE(area_->setOrder("Saldo"));
  EXPECT_TRUE(*area_->seek(expr::Value(*expr::Number::parse("-99.26"))));
  EXPECT_EQ(area_->recno(), 2u);
  ASSERT_TRUE(area_->setOrder("Alta"));
  EXPECT_TRUE(*area_->seek(expr::Value(*expr::Date::fromYmd(2020, 1, 7))));
  EXPECT_EQ(area_->get("ALTA")->date().dtos(), "20200107");  // records 2 and 4502 share it
  // A date before every stored date is not found.
  EXPECT_FALSE(*area_->seek(expr::Value(*expr::Date::fromYmd(1990, 1, 1))));
}

TEST_F(FixtureArea, TheIntegrityCheckFindsNothingWrong) {
  // Every area is closed before the folder check reads the files itself.
  ASSERT_TRUE(ws_.closeAll());
  IntegrityReport r = checkFolder(rt_, dir_);
  for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
  // Exactly two files are checked.
  EXPECT_EQ(r.checked.size(), 2u);
}

}  // namespace
}  // namespace orv::tables
