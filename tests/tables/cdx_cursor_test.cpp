// Cursor positions of ascending and descending tags (seek by prefix,
// seekLast, gotoEntry, eof/bof), cursors that keep their place while the tag
// changes under them, and the key encodings and their order.
#include <gtest/gtest.h>

#include <random>

#include "cdx_test_support.h"
#include "tables/cdx.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::Entry;
using testing::feeder;
using testing::scan;
using testing::TestDir;

// Tag order ascending: AA/1 AB/2 AB/3 ABC/4 ÁB/7 B/5 C/6.
const std::vector<Entry> kEntries = {{"B   ", 5}, {"AB  ", 3}, {"AA  ", 1}, {"C   ", 6},
                                     {"ABC ", 4}, {"\xC1" "B  ", 7}, {"AB  ", 2}};

// Each test gets a fresh index holding two tags built from kEntries with four-byte keys: tag 0
// ascending and tag 1 descending, so a tag added later in a test is tag 2.
class CdxCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = CdxFile::create(dir_.file("c.cdx"), ShareMode::Shared);
    ASSERT_TRUE(f) << f.status().toString();
    f_ = std::move(*f);
    // The descending tag reverses the whole order, equal keys included, so AB/3 comes before AB/2
    // there, as the seekLast and gotoEntry cases below expect.
    for (bool desc : {false, true}) {
      TagInfo t;
      t.name = desc ? "DESC" : "ASC";
      t.keyExpr = "K";
      t.keyLength = 4;
      t.descending = desc;
      ASSERT_TRUE(f_->addTag(t, feeder(kEntries)));
    }
  }
  TestDir dir_;
  std::unique_ptr<CdxFile> f_;
};

enum class Op { Seek, SeekLast, Goto };
struct SeekCase {
  bool desc;
  Op op;
  std::string key;
  std::uint32_t recno;  // gotoEntry only
  bool found;
  std::uint32_t at;  // 0: eof
};

TEST_F(CdxCursor, SeeksLandWhereTheTagOrderSays) {
  // Ascending, a short key matches by prefix, so "AB" finds AB/2 and seekLast "AB" ends on ABC/4.
  // A miss lands on the next entry in tag order, so "ABD" stops at ÁB/7 and "D" at eof. gotoEntry
  // orders equal keys by record number, so AB with record 9 falls after AB/3 onto ABC/4. In the
  // descending tag a miss lands on the next smaller key: seekLast "BA" stops at B/5, and "0" runs
  // past AA/1 to eof.
  const SeekCase cases[] = {
      {false, Op::Seek, "AB", 0, true, 2},
      {false, Op::Seek, "AB ", 0, true, 2},
      {false, Op::Seek, "ABD", 0, false, 7},
      {false, Op::Seek, "A", 0, true, 1},
      {false, Op::Seek, "\xC1", 0, true, 7},
      {false, Op::Seek, "BZ", 0, false, 6},
      {false, Op::Seek, "D", 0, false, 0},
      {false, Op::Seek, "", 0, true, 1},
      {false, Op::Seek, "ABC      ", 0, true, 4},  // longer than the key: cut
      {false, Op::SeekLast, "AB", 0, true, 4},
      {false, Op::SeekLast, "AB ", 0, true, 3},
      {false, Op::SeekLast, "BA", 0, false, 6},
      {false, Op::SeekLast, "D", 0, false, 0},
      {false, Op::Goto, "AB", 3, true, 3},
      {false, Op::Goto, "AB", 9, false, 4},
      {false, Op::Goto, "C", 9, false, 0},
      {true, Op::Seek, "AB", 0, true, 4},
      {true, Op::Seek, "ABD", 0, false, 4},
      {true, Op::Seek, "0", 0, false, 0},
      {true, Op::Seek, "Z", 0, false, 6},
      {true, Op::SeekLast, "AB", 0, true, 2},
      {true, Op::SeekLast, "BA", 0, false, 5},
      {true, Op::Goto, "AB", 9, false, 3},
      {true, Op::Goto, "AB", 2, true, 2},
      {true, Op::Goto, "AA", 0, false, 0},
  };
  for (const SeekCase& c : cases) {
    // The operation shows as its enum value: 0 seek, 1 seekLast, 2 gotoEntry.
    SCOPED_TRACE((c.desc ? "desc " : "asc ") + std::to_string(static_cast<int>(c.op)) + " '" + c.key + "'");
    auto cur = f_->cursor(c.desc ? 1 : 0);
    // A miss is not an error: the status is true and found() carries the outcome.
    Status s = c.op == Op::Seek       ? cur->seek(c.key)
               : c.op == Op::SeekLast ? cur->seekLast(c.key)
                                      : cur->gotoEntry(c.key, c.recno);
    ASSERT_TRUE(s) << s.toString();
    EXPECT_EQ(cur->found(), c.found);
    EXPECT_EQ(cur->eof(), c.at == 0);
    EXPECT_EQ(cur->recno(), c.at);
  }
}

TEST_F(CdxCursor, EofAndBofFollowTheXbaseRules) {
  for (bool desc : {false, true}) {
    SCOPED_TRACE(desc ? "desc" : "asc");
    auto c = f_->cursor(desc ? 1 : 0);
    // head and tail are the record numbers at the two ends of each order, and AA/1 and C/6 swap
    // places in the descending tag.
    const std::uint32_t head = desc ? 6 : 1, tail = desc ? 1 : 6;
    ASSERT_TRUE(c->first());
    EXPECT_EQ(c->recno(), head);
    ASSERT_TRUE(c->prev());
    EXPECT_TRUE(c->bof());
    EXPECT_EQ(c->recno(), head);  // stays on the first entry
    ASSERT_TRUE(c->next());
    EXPECT_FALSE(c->bof());
    EXPECT_NE(c->recno(), head);
    ASSERT_TRUE(c->last());
    EXPECT_EQ(c->recno(), tail);
    // Moving past the last entry clears the position: eof, record number 0 and an empty key.
    ASSERT_TRUE(c->next());
    EXPECT_TRUE(c->eof());
    EXPECT_EQ(c->recno(), 0u);
    EXPECT_TRUE(c->key().empty());
    // A second next at eof stays there instead of failing.
    ASSERT_TRUE(c->next());
    EXPECT_TRUE(c->eof());
    ASSERT_TRUE(c->prev());  // from eof back onto the last entry
    EXPECT_EQ(c->recno(), tail);
  }
  TagInfo t;
  t.name = "EMPTY";
  t.keyExpr = "K";
  t.keyLength = 4;
  // The feeder returns false at once, so the tag has no entries and first() sets both eof and bof.
  ASSERT_TRUE(f_->addTag(t, [](std::string&, std::uint32_t&) { return false; }));
  auto c = f_->cursor(2);
  ASSERT_TRUE(c->first());
  EXPECT_TRUE(c->eof() && c->bof());
  ASSERT_TRUE(c->seek("A"));
  EXPECT_TRUE(c->eof());
  EXPECT_FALSE(c->found());
}

// The cursor's entry is deleted, or entries appear around it, through the
// same file: moving re-finds the place the entry had.
TEST_F(CdxCursor, KeepsItsPlaceWhileTheTagChanges) {
  for (int tag : {0, 1}) {
    SCOPED_TRACE(tag ? "desc" : "asc");
    auto c = f_->cursor(tag);
    const auto before = scan(*f_, tag);
    // Ascending: AB/3 is deleted and next gives ABC/4; descending, the entry after AB/3 is AB/2.
    // After ABC/4 is deleted, prev gives AB/2 ascending or ÁB/7 descending. With AB/10 and AA/11
    // inserted, next from AB/2 reaches AB/10 ascending, and AA/11 descending, where AA/11 precedes
    // AA/1.
    ASSERT_TRUE(c->gotoEntry("AB", 3));
    ASSERT_TRUE(f_->deleteKey(tag, "AB", 3));
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->recno(), tag ? 2u : 4u);
    ASSERT_TRUE(c->gotoEntry("ABC", 4));
    ASSERT_TRUE(f_->deleteKey(tag, "ABC", 4));
    ASSERT_TRUE(c->prev());
    EXPECT_EQ(c->recno(), tag ? 7u : 2u);
    ASSERT_TRUE(f_->insertKey(tag, "AB", 10));
    ASSERT_TRUE(c->gotoEntry("AB", 2));
    ASSERT_TRUE(f_->insertKey(tag, "AA", 11));
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->recno(), tag ? 11u : 10u);
    // Deleting every entry as it is visited still visits every entry once.
    const auto all = scan(*f_, tag);
    std::vector<Entry> visited;
    ASSERT_TRUE(c->first());
    while (!c->eof()) {
      visited.emplace_back(std::string(c->key()), c->recno());
      ASSERT_TRUE(f_->deleteKey(tag, c->key(), c->recno()));
      ASSERT_TRUE(c->next());
    }
    EXPECT_EQ(visited, all);
    EXPECT_TRUE(scan(*f_, tag).empty());
    // before was taken ahead of any change, so it still holds all seven entries.
    EXPECT_EQ(before.size(), kEntries.size());
  }
}

TEST(CdxKeys, EncodingsSortLikeTheirValues) {
  const double values[] = {-1e300, -1e10, -1.5, -1, -1e-300, 0, 1e-300, 1, 2.5, 1e10, 1e300};
  // Each adjacent pair must keep its numeric order as bytes, and each value checked must decode
  // back exactly.
  for (std::size_t i = 0; i + 1 < std::size(values); ++i) {
    EXPECT_LT(encodeNumericKey(values[i]), encodeNumericKey(values[i + 1])) << values[i];
    EXPECT_EQ(decodeNumericKey(encodeNumericKey(values[i])), values[i]);
  }
  // Negative zero must share the key of zero, or equal values would sort apart.
  EXPECT_EQ(encodeNumericKey(-0.0), encodeNumericKey(0.0));
  // The exact bytes pin the eight-byte encoding itself, not only its order.
  EXPECT_EQ(encodeNumericKey(0.0), std::string("\x80\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(encodeNumericKey(1.0), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
  EXPECT_EQ(encodeNumericKey(-1.0), std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_LT(encodeDateKey(0), encodeDateKey(1));  // the empty date first
  EXPECT_LT(encodeDateKey(2451545), encodeDateKey(2451546));
  EXPECT_EQ(decodeDateKey(encodeDateKey(2460000)), 2460000);
  // Character keys are padded with spaces or cut to the key length.
  EXPECT_EQ(encodeCharacterKey("AB", 4), "AB  ");
  EXPECT_EQ(encodeCharacterKey("ABCDE", 4), "ABCD");
}

TEST(CdxKeys, CharacterOrderPlacesAccentedLettersAfterTheirBase) {
  // Upper case, accented capitals, lower case and bytes above 0x7F are mixed; each must compare
  // below the next once padded to six bytes, so an accented capital sorts after the run of its
  // base letter, after EZ and before F.
  const std::vector<std::string> ordered = {"DIAZ", "E", "EZ", "\xC9" "CIJA", "F", "N", "NZ", "\xD1" "A", "O",
                                            "a", "\xE1", "b", "y", "\xFF", "z", "{"};
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i)
    EXPECT_LT(compareKeys(KeyType::Character, encodeCharacterKey(ordered[i], 6), encodeCharacterKey(ordered[i + 1], 6)), 0)
        << i;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> ascii(0, 127);
  for (int i = 0; i < 2000; ++i) {  // plain ASCII keeps its byte order
    std::string a(1, static_cast<char>(ascii(rng))), b(1, static_cast<char>(ascii(rng)));
    EXPECT_EQ(compareKeys(KeyType::Character, a, b) < 0, a < b);
  }
  EXPECT_GT(compareKeys(KeyType::Numeric, "\xC9", "F"), 0);  // binary keys compare as bytes
}

}  // namespace
}  // namespace orv::tables
