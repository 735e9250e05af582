// Files written by this engine, re-read by an independent parser written
// from the published compact-index layout: header bytes, option and
// signature bytes, leaf bit packing and masks, free-space accounting
// (488 - free = entries * bytesPerEntry + stored bytes), big-endian interior
// entries, root and leaf attributes and sibling links.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "cdx_test_support.h"
#include "tables/cdx.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::Entry;
using testing::feeder;
using testing::TestDir;

// Reads n bytes at offset at as a little-endian number (n is at most 4 here): bytes 01 02 give
// 0x0201.
std::uint32_t le(const std::string& d, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
  return v;
}
// Big-endian counterpart for four bytes, used for the record and child fields of interior entries.
std::uint32_t be32(const std::string& d, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
  return v;
}
// Number of bits needed to hold v: bitWidth(8) is 4 and bitWidth(0) is 0.
int bitWidth(unsigned v) {
  int b = 0;
  while (v >> b) ++b;
  return b;
}

// Walks one tree as the published layout describes it.
class Reparser {
 public:
  // Keeps a reference to the file bytes, so data must outlive the parser; pad is the byte that
  // trailing counts stand for.
  Reparser(const std::string& data, int keyLen, char pad) : d_(data), keyLen_(keyLen), pad_(pad) {}

  // Entries of the subtree at `page` in order; checks every page on the way.
  void walk(std::uint32_t page, int depth, std::vector<Entry>* out) {
    // Pages are 512-byte blocks addressed by byte offset, and the whole page must lie inside the
    // file.
    ASSERT_EQ(page % 512, 0u);
    ASSERT_LE(page + 512, d_.size());
    // Page header: attribute at 0, entry count at 2, left and right sibling offsets at 4 and 8,
    // all little-endian.
    const int attr = static_cast<int>(le(d_, page, 2)), n = static_cast<int>(le(d_, page + 2, 2));
    EXPECT_EQ((attr & 1) != 0, depth == 0) << "root attribute, page " << page;
    const std::uint32_t left = le(d_, page + 4, 4), right = le(d_, page + 8, 4);
    // lastAt_ records, per depth, the pages met so far in key order: a page's left link must name
    // the previous page at its depth and that page's right link must name this one, with
    // 0xFFFFFFFF meaning no sibling.
    auto& prev = lastAt_[depth];
    EXPECT_EQ(left, prev.empty() ? 0xFFFFFFFFu : prev.back()) << "left link, page " << page;
    if (!prev.empty()) {
      EXPECT_EQ(le(d_, prev.back() + 8, 4), page) << "right link of page " << prev.back();
    }
    prev.push_back(page);
    if (depth == 0) {
      // The and of the two links is all ones only when both links are 0xFFFFFFFF.
      EXPECT_EQ(left & right, 0xFFFFFFFFu);
    }
    // Attribute bit 1 marks a leaf, bit 0 the root.
    if (attr & 2) return leaf(page, n, out);
    // Interior entries are keyLen key bytes, a big-endian record number and a big-endian child
    // offset, packed from byte 12; with 8-byte keys at most 31 fit in the 500 bytes.
    ASSERT_LE(n * (keyLen_ + 8), 500);
    for (int i = 0; i < n; ++i) {
      const std::size_t e = page + 12 + static_cast<std::size_t>(i) * (keyLen_ + 8);
      std::vector<Entry> child;
      walk(be32(d_, e + keyLen_ + 4), depth + 1, &child);
      ASSERT_FALSE(child.empty());
      // Each interior entry must repeat the last key and record number of its child subtree.
      EXPECT_EQ(child.back(), Entry(d_.substr(e, keyLen_), be32(d_, e + keyLen_))) << "interior entry, page " << page;
      out->insert(out->end(), child.begin(), child.end());
    }
  }

  // Every level ends with a right link of -1.
  void checkLevelEnds() {
    for (auto& [depth, pages] : lastAt_) EXPECT_EQ(le(d_, pages.back() + 8, 4), 0xFFFFFFFFu);
  }
  int leaves = 0;

 private:
  void leaf(std::uint32_t page, int n, std::vector<Entry>* out) {
    ++leaves;
    // Leaf header after the common twelve bytes: free byte count, record mask, duplicate and
    // trailing masks, the three field widths in bits, then bytes per entry.
    const int freeBytes = static_cast<int>(le(d_, page + 12, 2));
    const std::uint32_t recMask = le(d_, page + 14, 4);
    const int dupMask = static_cast<std::uint8_t>(d_[page + 18]), trailMask = static_cast<std::uint8_t>(d_[page + 19]);
    const int rb = d_[page + 20], db = d_[page + 21], tb = d_[page + 22], bpe = d_[page + 23];
    // The three fields fill an entry exactly: with 8-byte keys db and tb are 4, so a 3-byte entry
    // leaves 16 bits and a 0xFFFF mask for the record number.
    EXPECT_EQ(rb + db + tb, bpe * 8);
    EXPECT_EQ(db, bitWidth(static_cast<unsigned>(keyLen_)));
    EXPECT_EQ(tb, db);
    EXPECT_GE(bpe, 3);
    EXPECT_EQ(recMask, rb >= 32 ? 0xFFFFFFFFu : (1u << rb) - 1);
    EXPECT_EQ(dupMask, (1 << db) - 1);
    EXPECT_EQ(trailMask, (1 << tb) - 1);
    std::string prev;
    std::size_t keyEnd = page + 512;
    int stored = 0;
    for (int i = 0; i < n; ++i) {
      std::uint64_t v = 0;
      // Each entry is bpe little-endian bytes from offset 24: record number in the low rb bits,
      // then the duplicate count, then the trailing count.
      for (int b = bpe - 1; b >= 0; --b) v = (v << 8) | static_cast<std::uint8_t>(d_[page + 24 + i * bpe + b]);
      const auto rec = static_cast<std::uint32_t>(v & recMask);
      const int dup = static_cast<int>((v >> rb) & dupMask), trail = static_cast<int>((v >> (rb + db)) & trailMask);
      if (i == 0) {
        // The first key of a leaf has no earlier key on the page to share bytes with.
        EXPECT_EQ(dup, 0);
      }
      // Only bytes neither shared with the previous key nor trailing pad are stored, packed
      // downward from the page end: after "AB  ", key "ABC " has dup 2 and trail 1, so only "C" is
      // stored.
      const int len = keyLen_ - dup - trail;
      ASSERT_GE(len, 0);
      keyEnd -= len;
      std::string key = prev.substr(0, dup) + d_.substr(keyEnd, len) + std::string(trail, pad_);
      if (trail < keyLen_) {
        // The trailing count must cover all the padding, so the byte before the trail cannot
        // itself be pad.
        EXPECT_NE(key[keyLen_ - trail - 1], pad_) << "trailing count not maximal";
      }
      stored += len;
      out->emplace_back(key, rec);
      prev = key;
    }
    // The 488 bytes after the 24-byte leaf header hold entries, stored key bytes or free space.
    EXPECT_EQ(488 - freeBytes, n * bpe + stored) << "free space of page " << page;
    // Entries grow up from the header and key bytes grow down from the page end; the two must not
    // overlap.
    EXPECT_GE(keyEnd, page + 24 + static_cast<std::size_t>(n) * bpe);
  }

  const std::string& d_;
  int keyLen_;
  char pad_;
  std::map<int, std::vector<std::uint32_t>> lastAt_;
};

// Reads the whole file; binary mode keeps every byte as written.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CdxLayout, WrittenFilesFollowThePublishedLayout) {
  TestDir dir;
  struct Def {
    const char* name;
    const char* keyExpr;
    const char* forExpr;
    int keyLen;
    KeyType type;
    bool unique, desc;
    int count;
  };
  // Numeric keys are drawn from 1000 values, so the 2000-entry tags repeat keys, and the counts
  // give each tag several leaves.
  const Def defs[] = {{"CODIGO", "CODIGO", "!Deleted()", 8, KeyType::Character, false, false, 70000},
                      {"EMPRESA", "EMPRESA", "!Deleted()", 40, KeyType::Character, false, false, 3000},
                      {"SALDO", "SALDO", "!Deleted()", 8, KeyType::Numeric, false, false, 2000},
                      {"ALTA", "ALTA", "!Deleted()", 8, KeyType::Date, false, true, 2000},
                      {"DIASU", "DIAS", "", 8, KeyType::Numeric, true, false, 500}};
  std::map<std::string, std::vector<Entry>> written;
  {
    auto f = CdxFile::create(dir.file("l.cdx"), ShareMode::Exclusive);
    ASSERT_TRUE(f);
    std::mt19937 rng(5);
    for (const Def& d : defs) {
      TagInfo t;
      t.name = d.name;
      t.keyExpr = d.keyExpr;
      t.forExpr = d.forExpr;
      t.keyLength = d.keyLen;
      t.type = d.type;
      t.unique = d.unique;
      t.descending = d.desc;
      std::vector<Entry> in;
      for (int i = 1; i <= d.count; ++i) {
        std::string k = d.type == KeyType::Character ? encodeCharacterKey("K" + std::to_string(rng() % 100000), d.keyLen)
                                                     : encodeNumericKey(static_cast<double>(rng() % 1000) - 500);
        in.emplace_back(k, static_cast<std::uint32_t>(i));
      }
      ASSERT_TRUE((*f)->addTag(t, feeder(in)));
      // Some changes after the build: splits, merges, a new root.
      for (int i = 0; i < d.count / 2; i += 3) {
        Status s = (*f)->deleteKey((*f)->findTag(d.name), in[i].first, in[i].second);
        // A unique tag keeps one entry per key, so deleting a dropped duplicate may report not
        // found.
        ASSERT_TRUE(s || (d.unique && s.isNotFound())) << s.toString();
      }
      for (int i = 0; i < 200; ++i)
        ASSERT_TRUE((*f)->insertKey((*f)->findTag(d.name), in[i].first, static_cast<std::uint32_t>(d.count + i + 1)));
      if (d.type != KeyType::Character) {
        ASSERT_TRUE((*f)->setKeyType((*f)->findTag(d.name), d.type));
      }
      // The entries the engine reports for each tag are kept for comparison with what the reparser
      // finds in the bytes.
      written[d.name] = testing::checked(**f, (*f)->findTag(d.name));
    }
  }
  const std::string data = slurp(dir.file("l.cdx"));
  // The file holds at least three pages and a whole number of 512-byte pages.
  ASSERT_GE(data.size(), 1536u);
  ASSERT_EQ(data.size() % 512, 0u);
  // Directory header: as in the other engine's files.
  EXPECT_EQ(le(data, 12, 2), 10u);
  EXPECT_EQ(static_cast<std::uint8_t>(data[14]), 0xE0);
  EXPECT_EQ(data[15], 1);
  EXPECT_EQ(le(data, 16, 2), 1024u);
  EXPECT_EQ(le(data, 18, 2), 512u);
  EXPECT_NE(le(data, 8, 4), 0u);  // the change counter moved
  std::vector<Entry> dirEntries;
  // Directory keys are tag names padded with spaces, and their record field holds the offset of
  // the tag's header page.
  Reparser dirParser(data, 10, ' ');
  dirParser.walk(le(data, 0, 4), 0, &dirEntries);
  ASSERT_EQ(dirEntries.size(), std::size(defs));
  std::map<std::string, std::uint32_t> headers;
  for (auto& [name, off] : dirEntries) headers[name.substr(0, name.find(' '))] = off;
  for (const Def& d : defs) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(headers.count(d.name));
    const std::uint32_t h = headers[d.name];
    EXPECT_EQ(le(data, h + 12, 2), static_cast<std::uint32_t>(d.keyLen));
    // Option byte: 0x60, plus 0x01 for unique and 0x08 when a FOR expression is present.
    EXPECT_EQ(static_cast<std::uint8_t>(data[h + 14]), 0x60 | (d.unique ? 0x01 : 0) | (*d.forExpr ? 0x08 : 0));
    EXPECT_EQ(data[h + 15], 1);
    EXPECT_EQ(le(data, h + 502, 2), d.desc ? 1u : 0u);
    // Both expressions live in the 512 bytes after the header, located by the position and length
    // fields; each is stored NUL-terminated and its length counts the NUL.
    const std::string pool = data.substr(h + 512, 512);
    const std::size_t keyPos = le(data, h + 508, 2), keyLen = le(data, h + 510, 2);
    const std::size_t forPos = le(data, h + 504, 2), forLen = le(data, h + 506, 2);
    EXPECT_EQ(pool.substr(keyPos, keyLen), std::string(d.keyExpr) + '\0');
    EXPECT_EQ(pool.substr(forPos, forLen), std::string(d.forExpr) + '\0');
    std::vector<Entry> entries;
    // Numeric and date keys trail with zero bytes, character keys with spaces.
    Reparser p(data, d.keyLen, d.type == KeyType::Character ? ' ' : '\0');
    p.walk(le(data, h, 4), 0, &entries);
    p.checkLevelEnds();
    EXPECT_EQ(entries, written[d.name]);
    // More than one leaf means the root is interior, so the interior entries and sibling links
    // were checked.
    EXPECT_GT(p.leaves, 1);
  }
}

}  // namespace
}  // namespace orv::tables
