// Tags written by this engine: bulk builds read back after reopening, random
// inserts and deletes against an ordered model (checked in both directions
// and by the consistency check after every batch), page split and merge
// edges, unique tags and the reuse of released pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "cdx_test_support.h"
#include "tables/cdx.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::checked;
using testing::Entry;
using testing::feeder;
using testing::Model;
using testing::scan;
using testing::TestDir;

// Random character keys with many shared prefixes, trailing blanks,
// duplicates and accented letters.
std::string randomKey(std::mt19937& rng, int keyLen, int alphabet) {
  // The two string literals are split so that the hex escape before the break cannot absorb the
  // letters that follow it. The final blank lets blanks appear inside a key and not only as
  // padding.
  static const std::string letters = "ABCDE\xC9\xD1" "abz019 ";
  // Only the first `alphabet` letters are drawn. For example, an alphabet of 3 limits keys to
  // three letters, which gives long runs of equal keys. The length `n` ranges from 0 to keyLen, so
  // an all-blank key is possible.
  std::uniform_int_distribution<int> len(0, keyLen), ch(0, std::min<int>(alphabet, letters.size()) - 1);
  // Every key is exactly keyLen bytes: `n` random letters followed by blank padding. For example,
  // keyLen 6 with n = 2 gives two letters and four blanks.
  std::string k(static_cast<std::size_t>(keyLen), ' ');
  const int n = len(rng);
  for (int i = 0; i < n; ++i) k[i] = letters[ch(rng)];
  return k;
}

// `alphabet` matters only for character tags. Numeric and date tags ignore it, which is why the
// NUM case below passes 0.
std::string keyFor(std::mt19937& rng, const TagInfo& t, int alphabet) {
  if (t.type == KeyType::Character) return randomKey(rng, t.keyLength, alphabet);
  std::uniform_int_distribution<int> v(-500, 500);
  // Numeric keys are v/4 for v in -500..500, so values run from -125 to 125 in steps of 0.25. Date
  // keys fall in the 1001 values from 2450000 to 2451000. Both ranges are small enough to repeat
  // often.
  return t.type == KeyType::Numeric ? encodeNumericKey(v(rng) / 4.0) : encodeDateKey(2450000 + v(rng) + 500);
}

// The keys in these tests come from the test itself, not from evaluating these expressions.
// Callers change `unique` and `descending` afterwards.
TagInfo tag(const char* name, int keyLen, KeyType type = KeyType::Character) {
  TagInfo t;
  t.name = name;
  t.keyExpr = "CAMPO";
  t.forExpr = "!Deleted()";
  t.keyLength = keyLen;
  t.type = type;
  return t;
}

// What a tag built from `input` must hold, in tag order.
std::vector<Entry> expected(const TagInfo& t, std::vector<Entry> input) {
  // EntryLess orders by key, then length, then recno. The unique pass keeps the first entry of
  // each run of equal keys, so after the sort it is the one with the lowest recno. Reversing the
  // list for a descending tag also reverses the recnos among equal keys.
  std::sort(input.begin(), input.end(), testing::EntryLess{t.type});
  if (t.unique)
    input.erase(std::unique(input.begin(), input.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                input.end());
  if (t.descending) std::reverse(input.begin(), input.end());
  return input;
}

TEST(CdxTree, BuiltTagsReadBackAfterReopening) {
  struct Case {
    const char* name;
    int keyLen;
    KeyType type;
    int count;
    bool unique, descending;
    std::size_t sortMemory;  // small: the sort spills runs to a temporary file
  };
  // EMPTY and ONE cover the edge sizes. NAMES, WHEN and UNIQ get a small sort memory, so their
  // builds spill to runs. UNIQDESC combines unique and descending.
  const Case cases[] = {
      {"EMPTY", 10, KeyType::Character, 0, false, false, 64 << 20},
      {"ONE", 10, KeyType::Character, 1, false, false, 64 << 20},
      {"SHORT", 3, KeyType::Character, 5000, false, false, 64 << 20},
      {"NAMES", 30, KeyType::Character, 20000, false, false, 100000},
      {"LONG", 200, KeyType::Character, 3000, false, false, 64 << 20},
      {"AMOUNT", 8, KeyType::Numeric, 20000, false, false, 64 << 20},
      {"WHEN", 8, KeyType::Date, 5000, false, true, 30000},
      {"UNIQ", 4, KeyType::Character, 8000, true, false, 20000},
      {"UNIQDESC", 6, KeyType::Character, 8000, true, true, 64 << 20},
  };
  TestDir dir;
  // A fixed seed makes any failure repeat exactly.
  std::mt19937 rng(7);
  std::vector<std::vector<Entry>> wanted;
  {
    // The writer lives in its own block, so it goes out of scope before the file is reopened
    // below.
    auto f = CdxFile::create(dir.file("t.cdx"), ShareMode::Shared);
    ASSERT_TRUE(f) << f.status().toString();
    for (const Case& c : cases) {
      TagInfo t = tag(c.name, c.keyLen, c.type);
      t.unique = c.unique;
      t.descending = c.descending;
      std::vector<Entry> input;
      // Record numbers are scattered rather than in input order. For example, i = 1 gives 8, and i
      // = 14287 gives 100009 % 100003 + 1 = 7. Since 7 does not divide 100003, no two of the first
      // 100003 values collide.
      for (int i = 0; i < c.count; ++i) input.emplace_back(keyFor(rng, t, 4), static_cast<std::uint32_t>(i * 7 % 100003 + 1));
      (*f)->setSortMemory(c.sortMemory);
      Status s = (*f)->addTag(t, feeder(input));
      ASSERT_TRUE(s) << c.name << ": " << s.toString();
      // The expected contents are computed from the unsorted input, independently of the engine.
      wanted.push_back(expected(t, input));
    }
  }
  auto f = CdxFile::open(dir.file("t.cdx"), ShareMode::Shared);
  ASSERT_TRUE(f) << f.status().toString();
  auto tags = (*f)->tags();
  ASSERT_TRUE(tags);
  // Tags come back in the order they were added.
  ASSERT_EQ(tags->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ((*tags)[i].name, cases[i].name);
    EXPECT_EQ((*tags)[i].unique, cases[i].unique);
    EXPECT_EQ((*tags)[i].descending, cases[i].descending);
    // Numeric and date tags get their key type set again after reopening, before they are scanned.
    if (cases[i].type != KeyType::Character) {
      ASSERT_TRUE((*f)->setKeyType(static_cast<int>(i), cases[i].type));
    }
    EXPECT_EQ(scan(**f, static_cast<int>(i)), wanted[i]);
    // The backward scan is reversed inside scan(), so it must equal the forward order.
    EXPECT_EQ(scan(**f, static_cast<int>(i), true), wanted[i]);
    auto check = checked(**f, static_cast<int>(i));
    // The check walks storage order. This comparison requires a descending tag to be stored
    // ascending and read in reverse.
    if (cases[i].descending) std::reverse(check.begin(), check.end());
    EXPECT_EQ(check, wanted[i]);
  }
}

// Random inserts and deletes against a multiset, in batches; after each
// batch the tag matches the model forwards, backwards and in the check.
TEST(CdxTree, RandomChangesMatchAModel) {
  struct Case {
    const char* name;
    int keyLen;
    KeyType type;
    int alphabet;  // few letters: long runs of duplicate keys
    bool descending;
  };
  // MAXKEY pairs the longest keys with a descending tag.
  const Case cases[] = {{"DUPS", 6, KeyType::Character, 3, false},
                        {"WIDE", 120, KeyType::Character, 11, false},
                        {"MAXKEY", 240, KeyType::Character, 11, true},
                        {"NUM", 8, KeyType::Numeric, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    auto fr = CdxFile::create(dir.file("t.cdx"), ShareMode::Exclusive);
    ASSERT_TRUE(fr);
    CdxFile& f = **fr;
    TagInfo t = tag(c.name, c.keyLen, c.type);
    t.descending = c.descending;
    // The pull function yields nothing, so the tag starts empty and grows only through insertKey.
    ASSERT_TRUE(f.addTag(t, [](std::string&, std::uint32_t&) { return false; }));
    Model model(testing::EntryLess{c.type});
    // Each entry in `live` is stored once, so a delete can pick any existing (key, recno) at
    // random. The swap-with-last removal below keeps `live` compact.
    std::vector<Entry> live;
    std::mt19937 rng(42);
    // Record numbers only increase, so every entry is distinct even when keys repeat. That lets
    // model.find locate exactly one element.
    std::uint32_t nextRec = 1;
    for (int batch = 0; batch < 12; ++batch) {
      const bool shrinking = batch >= 8;  // the last batches mostly delete: merges and root shrink
      for (int op = 0; op < 400; ++op) {
        std::uniform_int_distribution<int> pick(0, 9);
        // A delete is chosen with probability 3/10 in growing batches and 8/10 in shrinking ones,
        // and only when something is left to delete.
        if (!live.empty() && pick(rng) < (shrinking ? 8 : 3)) {
          std::uniform_int_distribution<std::size_t> at(0, live.size() - 1);
          std::size_t i = at(rng);
          ASSERT_TRUE(f.deleteKey(0, live[i].first, live[i].second));
          // Erasing the found iterator removes one element. Erasing by value would remove every
          // equal entry.
          model.erase(model.find(live[i]));
          live[i] = live.back();
          live.pop_back();
        } else {
          Entry e{keyFor(rng, t, c.alphabet), nextRec++};
          ASSERT_TRUE(f.insertKey(0, e.first, e.second));
          model.insert(e);
          live.push_back(e);
        }
      }
      // The model iterates in ascending order, which matches the check's storage order. Only the
      // scans need the reversed list for descending tags.
      std::vector<Entry> want(model.begin(), model.end());
      auto stored = checked(f, 0);
      ASSERT_EQ(stored, want) << "batch " << batch;
      if (c.descending) std::reverse(want.begin(), want.end());
      ASSERT_EQ(scan(f, 0), want) << "batch " << batch;
      ASSERT_EQ(scan(f, 0, true), want) << "batch " << batch;
    }
    // Deleting the rest leaves an empty tag whose pages went to the free list.
    const auto before = std::filesystem::file_size(dir.file("t.cdx"));
    // `live` is left intact, so the same entries can be reinserted afterwards.
    for (const Entry& e : live) ASSERT_TRUE(f.deleteKey(0, e.first, e.second));
    EXPECT_TRUE(scan(f, 0).empty());
    EXPECT_TRUE(checked(f, 0).empty());
    // On the now-empty tag any delete is NotFound. The empty string is used only if nothing was
    // ever live.
    EXPECT_TRUE(f.deleteKey(0, live.empty() ? std::string() : live[0].first, 1).isNotFound());
    // Reinserting every entry fills the tag again. Its pages must come from those just released,
    // because `before` was measured while the tag held these same entries.
    for (std::size_t i = 0; i < live.size(); ++i) ASSERT_TRUE(f.insertKey(0, live[i].first, live[i].second));
    EXPECT_EQ(checked(f, 0).size(), live.size());
    EXPECT_EQ(std::filesystem::file_size(dir.file("t.cdx")), before);  // released pages were reused
  }
}

// Keys arriving in order leave nearly full pages; the file stays close to
// the size of a bulk-built tag holding the same keys.
TEST(CdxTree, SequentialInsertsFillPages) {
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "descending");
    TestDir dir;
    std::vector<Entry> input;
    for (int i = 0; i < 20000; ++i) {
      char buf[16];
      // Keys are 10 characters wide, matching the tag's key length. Ascending i = 42 gives
      // FV00000042. The descending order starts at FV00020000 and ends at FV00000001.
      std::snprintf(buf, sizeof buf, "FV%08d", ascending ? i : 20000 - i);
      input.emplace_back(buf, static_cast<std::uint32_t>(i + 1));
    }
    auto built = CdxFile::create(dir.file("built.cdx"), ShareMode::Exclusive);
    ASSERT_TRUE((*built)->addTag(tag("NUMERO", 10), feeder(input)));
    auto grown = CdxFile::create(dir.file("grown.cdx"), ShareMode::Exclusive);
    // This tag starts empty and receives the same keys one insert at a time.
    ASSERT_TRUE((*grown)->addTag(tag("NUMERO", 10), [](std::string&, std::uint32_t&) { return false; }));
    // The inserts are bracketed by beginWrite and endWrite.
    ASSERT_TRUE((*grown)->beginWrite());
    for (const Entry& e : input) ASSERT_TRUE((*grown)->insertKey(0, e.first, e.second));
    ASSERT_TRUE((*grown)->endWrite());
    EXPECT_EQ(checked(**grown, 0).size(), input.size());
    // The file grown by inserts may be at most 15% larger than the bulk-built one.
    const double ratio = static_cast<double>(std::filesystem::file_size(dir.file("grown.cdx"))) /
                         static_cast<double>(std::filesystem::file_size(dir.file("built.cdx")));
    EXPECT_LT(ratio, 1.15);
  }
}

TEST(CdxTree, UniqueTagsKeepOnlyTheFirstRecordOfAKey) {
  TestDir dir;
  auto f = CdxFile::create(dir.file("u.cdx"), ShareMode::Shared);
  TagInfo t = tag("DIAS", 8, KeyType::Numeric);
  t.unique = true;
  t.forExpr.clear();
  // Key 30 arrives with recnos 5 and 2, and key 0 with recnos 9 and 4.
  std::vector<Entry> input = {{encodeNumericKey(30), 5}, {encodeNumericKey(0), 9}, {encodeNumericKey(30), 2},
                              {encodeNumericKey(0), 4}};
  ASSERT_TRUE((*f)->addTag(t, feeder(input)));
  // The lowest recno of each key survives: 4 for key 0 and 2 for key 30, listed in key order.
  const std::vector<Entry> built = {{encodeNumericKey(0), 4}, {encodeNumericKey(30), 2}};
  EXPECT_EQ(scan(**f, 0), built);
  ASSERT_TRUE((*f)->insertKey(0, encodeNumericKey(30), 1));  // key present: nothing changes
  EXPECT_EQ(scan(**f, 0), built);
  // Deleting 30/2 leaves key 30 absent. Recno 5 was never stored, so the next delete is NotFound,
  // and 30/5 can then be inserted.
  ASSERT_TRUE((*f)->deleteKey(0, encodeNumericKey(30), 2));
  EXPECT_TRUE((*f)->deleteKey(0, encodeNumericKey(30), 5).isNotFound());
  ASSERT_TRUE((*f)->insertKey(0, encodeNumericKey(30), 5));
  EXPECT_EQ(scan(**f, 0), (std::vector<Entry>{{encodeNumericKey(0), 4}, {encodeNumericKey(30), 5}}));
}

TEST(CdxTree, TagsAreReplacedDroppedAndRefused) {
  TestDir dir;
  auto f = CdxFile::create(dir.file("d.cdx"), ShareMode::Shared);
  std::vector<Entry> many;
  // The 5000 keys run from K0 to K4999, all within the 10-byte key length.
  for (int i = 0; i < 5000; ++i) many.emplace_back("K" + std::to_string(i), static_cast<std::uint32_t>(i + 1));
  ASSERT_TRUE((*f)->addTag(tag("A", 10), feeder(many)));
  ASSERT_TRUE((*f)->addTag(tag("B", 10), feeder(many)));
  ASSERT_TRUE((*f)->addTag(tag("C", 10), feeder(many)));
  // Rebuilding B keeps its order number.
  std::vector<Entry> few = {{"X", 1}, {"Y", 2}};
  // The lowercase name matches B, so B is rebuilt in place with two entries.
  ASSERT_TRUE((*f)->addTag(tag("b", 10), feeder(few)));
  EXPECT_EQ((*f)->findTag("B"), 1);
  EXPECT_EQ(scan(**f, 1).size(), 2u);
  EXPECT_EQ(scan(**f, 2).size(), many.size());
  // Dropping A frees its pages: inserts into C reuse them before the file grows.
  ASSERT_TRUE((*f)->dropTag("a"));
  EXPECT_EQ((*f)->findTag("C"), 1);
  EXPECT_TRUE((*f)->dropTag("A").isNotFound());
  const auto size = std::filesystem::file_size(dir.file("d.cdx"));
  ASSERT_TRUE((*f)->beginWrite());
  // These 3000 inserts go into C, now number 1. The file size must not change, because they fit in
  // A's released pages.
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE((*f)->insertKey(1, "N" + std::to_string(i), static_cast<std::uint32_t>(i)));
  ASSERT_TRUE((*f)->endWrite());
  EXPECT_EQ(std::filesystem::file_size(dir.file("d.cdx")), size);
  EXPECT_EQ(checked(**f, 1).size(), many.size() + 3000);
  // Bad definitions and keys are refused without touching the file.
  TagInfo bad = tag("NOMBRE_LARGO", 10);
  // A name this long is refused, as is a numeric key of 12 bytes where this file uses 8.
  EXPECT_EQ((*f)->addTag(bad, feeder(few)).code(), Status::Code::Invalid);
  bad = tag("N", 12, KeyType::Numeric);
  EXPECT_EQ((*f)->addTag(bad, feeder(few)).code(), Status::Code::Invalid);
  // The key is 11 bytes against a key length of 10. Tag 7 does not exist, since only two tags
  // remain.
  EXPECT_EQ((*f)->insertKey(1, std::string(11, 'x'), 1).code(), Status::Code::Invalid);
  EXPECT_EQ((*f)->insertKey(7, "x", 1).code(), Status::Code::Invalid);
  EXPECT_EQ((*f)->cursor(7), nullptr);
}

}  // namespace
}  // namespace orv::tables
