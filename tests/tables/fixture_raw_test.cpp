// The table and memo file written by another xBase engine, read through the
// file layer: every record, deletion mark and memo as the listing says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tables/codepage.h"
#include "tables/dbf_file.h"
#include "tables/memo_file.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

// getline drops a final empty column, so one is added when the line ends in a tab. For example,
// "a\tb\t" gives {"a","b",""}.
std::vector<std::vector<std::string>> readTsv(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) cols.push_back(c);
    if (!line.empty() && line.back() == '\t') cols.emplace_back();
    rows.push_back(cols);
  }
  return rows;
}

// Removes trailing blanks only. Leading blanks stay.
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(FixtureFiles, EveryRecordAndMemoReadsAsListed) {
  std::string dir = testing::fixturesDir();
  if (dir.empty()) GTEST_SKIP() << "fixtures absent";
  auto d = DbfFile::open(dir + "/clientes.dbf", ShareMode::Shared, false);
  ASSERT_TRUE(d) << d.status().toString();
  const TableHeader& h = (*d)->header();
  EXPECT_EQ(h.version, 0xF5);
  EXPECT_EQ(h.codePage, 0x00);
  ASSERT_EQ(h.fields.size(), 9u);
  auto m = MemoFile::open(dir + "/clientes.fpt", MemoKind::Fpt, false, ShareMode::Shared);
  ASSERT_TRUE(m) << m.status().toString();
  auto rows = readTsv(dir + "/clientes.records.tsv");
  // The listing and the table must both hold 5000 records.
  ASSERT_EQ(rows.size(), 5000u);
  ASSERT_EQ(*(*d)->recordCount(), 5000u);
  std::string rec;
  for (std::uint32_t r = 1; r <= 5000; ++r) {
    const auto& row = rows[r - 1];
    // The 11 columns are: one unused here, the deletion mark, fields 0 to 7, and the memo text.
    ASSERT_EQ(row.size(), 11u) << r;
    ASSERT_TRUE((*d)->readRecord(r, rec));
    // A leading '*' in the record marks it deleted, and the listing shows that as "*".
    EXPECT_EQ(rec[0] == '*', row[1] == "*") << r;
    auto text = [&](int i) { return cp1252ToUtf8(fieldBytes(h.fields[i], rec)); };
    EXPECT_EQ(text(0), row[2]) << r;
    EXPECT_EQ(text(1), row[3]) << r;
    // Fields 2 and 3 are trimmed because the listing omits their blank padding.
    EXPECT_EQ(trim(text(2)), row[4]) << r;
    EXPECT_EQ(trim(text(3)), row[5]) << r;
    EXPECT_EQ(text(4), row[6]) << r;
    EXPECT_EQ(text(5), row[7]) << r;
    EXPECT_EQ(text(6), row[8]) << r;
    EXPECT_EQ(text(7), row[9]) << r;
    // Field 8 holds the memo's block number, which is resolved through the memo file.
    auto block = memoBlockOf(h, h.fields[8], rec, "clientes.dbf");
    ASSERT_TRUE(block);
    auto memo = (*m)->read(*block);
    ASSERT_TRUE(memo) << memo.status().toString();
    EXPECT_EQ(cp1252ToUtf8(*memo), row[10]) << r;
  }
}

}  // namespace
}  // namespace orv::tables
