// Damaged index files: every kind of broken page is reported as Corruption
// naming the file and the page offset, by opening, traversing, seeking, the
// consistency check or a change; nothing crashes or hangs, and a change that
// meets the damage writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "cdx_test_support.h"
#include "tables/cdx.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::Entry;
using testing::feeder;
using testing::TestDir;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void spill(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}
// Each byte is cast to unsigned before shifting; the top byte is widened to 32 bits before the
// shift by 24.
std::uint32_t le32(const std::string& d, std::size_t at) {
  return static_cast<std::uint8_t>(d[at]) | static_cast<std::uint8_t>(d[at + 1]) << 8 |
         static_cast<std::uint8_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 3])) << 24;
}
// With bigEndian the most significant byte is written first, which matches how be32 reads child
// pointers in interior pages.
void put32(std::string& d, std::size_t at, std::uint32_t v, bool bigEndian = false) {
  for (int i = 0; i < 4; ++i) d[at + (bigEndian ? 3 - i : i)] = static_cast<char>(v >> (8 * i));
}
std::uint32_t be32(const std::string& d, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
  return v;
}

// Also used to step over the key inside an interior entry.
constexpr int kKeyLen = 12;

// The pages of a freshly built file with one tag of several levels.
struct Layout {
  std::uint32_t header, root, firstLeaf, secondLeaf;
};


// Starts from the directory page whose offset is at byte 0 and takes the tag header offset from
// its entry, masked by a bit count stored there. It then reads the root page and descends by each
// interior page's first child pointer, read big-endian, until it reaches a page with attribute bit
// 2 set. secondLeaf is the right link of that first leaf.
Layout layoutOf(const std::string& d) {
  Layout l;
  const std::uint32_t dirRoot = le32(d, 0);
  l.header = le32(d, dirRoot + 24) & ((1u << d[dirRoot + 20]) - 1);
  l.root = le32(d, l.header);
  l.firstLeaf = l.root;
  while ((d[l.firstLeaf] & 2) == 0) l.firstLeaf = be32(d, l.firstLeaf + 12 + kKeyLen + 4);
  l.secondLeaf = le32(d, l.firstLeaf + 8);
  return l;
}

// Runs every operation on the damaged file; returns the first Corruption.
Status exercise(const std::string& path) {
  // Opens the file shared, walks forward and then backward (each walk capped at 100000 steps so
  // that a cycle ends), seeks, checks the tag, and finally tries an insert.
  auto f = CdxFile::open(path, ShareMode::Shared);
  if (!f) return f.status();
  auto c = (*f)->cursor(0);
  if (!c) return Status::corruption("no cursor");
  Status first;
  // Keeps only the first failure, and returns whether the step succeeded so that the walks stop at
  // the damage.
  auto note = [&](Status s) {
    if (!s && first.isOk()) first = s;
    return s.isOk();
  };
  if (note(c->first()))
    for (int i = 0; i < 100000 && !c->eof(); ++i)
      if (!note(c->next())) break;
  if (note(c->last()))
    for (int i = 0; i < 100000 && !c->bof(); ++i)
      if (!note(c->prev())) break;
  note(c->seek("K00000777"));
  note((*f)->checkTag(0, [](std::string_view, std::uint32_t) {}));
  // A snapshot taken before the insert, so that a failed insert can be shown to have left every
  // byte unchanged.
  const std::string before = slurp(path);
  Status ins = (*f)->insertKey(0, "K00000500", 99999);
  note(ins);
  if (!ins.isOk()) {
    EXPECT_EQ(slurp(path), before) << "a change that met the damage wrote to the file";
  }
  return first;
}

TEST(CdxCorruption, BrokenPagesAreReportedWithTheirPlace) {
  TestDir dir;
  const std::string good = dir.file("good.cdx");
  {
    auto f = CdxFile::create(good, ShareMode::Exclusive);
    std::vector<Entry> in;
    // 3000 keys, K00000000 to K00002999 with record numbers 1 to 3000, so the tag needs interior
    // pages.
    for (int i = 0; i < 3000; ++i) {
      char b[16];
      std::snprintf(b, sizeof b, "K%08d", i);
      in.emplace_back(b, static_cast<std::uint32_t>(i + 1));
    }
    TagInfo t;
    t.name = "K";
    t.keyExpr = "K";
    t.keyLength = kKeyLen;
    ASSERT_TRUE((*f)->addTag(t, feeder(in)));
  }
  const std::string base = slurp(good);
  const Layout l = layoutOf(base);
  ASSERT_EQ(base[l.root] & 2, 0) << "the tag must have interior pages";
  ASSERT_TRUE(exercise(good)) << "the undamaged file";

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    // A value of 0 means any page may be named, because the damage is met away from the page
    // written.
    std::uint32_t page;  // the offset the message must name (0: any)
  };
  const Case cases[] = {
      {"leaf attribute", [&](std::string& d) { d[l.firstLeaf] = 7; }, l.firstLeaf},
      {"leaf key count", [&](std::string& d) { d[l.firstLeaf + 2] = '\xFF'; }, l.firstLeaf},
      {"leaf free space", [&](std::string& d) { d[l.firstLeaf + 12] = static_cast<char>(d[l.firstLeaf + 12] + 1); }, l.firstLeaf},
      {"leaf entry bits", [&](std::string& d) { d[l.firstLeaf + 23] = 0; }, l.firstLeaf},
      {"duplicate count of the first entry", [&](std::string& d) { d[l.firstLeaf + 26] = '\x0F'; }, l.firstLeaf},
      {"interior key count", [&](std::string& d) { d[l.root + 2] = '\x7F'; }, l.root},
      {"child outside the file", [&](std::string& d) { put32(d, l.root + 12 + kKeyLen + 4, 0x7FFFFE00u, true); }, l.root},
      {"child not page-aligned", [&](std::string& d) { put32(d, l.root + 12 + kKeyLen + 4, l.firstLeaf + 3, true); }, l.root},
      {"child is the root", [&](std::string& d) { put32(d, l.root + 12 + kKeyLen + 4, l.root, true); }, l.root},
      {"child is the header", [&](std::string& d) { put32(d, l.root + 12 + kKeyLen + 4, l.header, true); }, 0},
      {"leaf links in a cycle", [&](std::string& d) { put32(d, l.secondLeaf + 8, l.firstLeaf); }, 0},
      {"right link to a stranger", [&](std::string& d) { put32(d, l.firstLeaf + 8, l.root); }, 0},
      {"keys out of order", [&](std::string& d) { d[l.firstLeaf + 511] = '\xFF'; }, l.firstLeaf},
      {"tag key length", [&](std::string& d) { d[l.header + 12] = 0; d[l.header + 13] = 0; }, l.header},
      {"tag root", [&](std::string& d) { put32(d, l.header, 0x10000003u); }, l.header},
      {"header offset in the directory", [&](std::string& d) { d[le32(d, 0) + 24] = 0; d[le32(d, 0) + 25] = '\xFE'; }, 65024},
      {"directory root", [&](std::string& d) { put32(d, 0, 1000); }, 0},
      {"truncated", [&](std::string& d) { d.resize(l.firstLeaf + 100); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("bad.cdx");
    std::string data = base;
    c.damage(data);
    spill(path, data);
    Status s = exercise(path);
    // Every case must be reported as Corruption that names the file and, when page is given, that
    // offset.
    ASSERT_TRUE(s.isCorruption()) << s.toString();
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
    if (c.page) {
      EXPECT_NE(s.message().find(std::to_string(c.page)), std::string::npos) << s.message();
    }
  }
}

// A free-page list that loops back must not hand out a page twice: the
// change that would reuse it fails, and the tag stays a valid tree.
TEST(CdxCorruption, ALoopingFreeListIsRefused) {
  TestDir dir;
  const std::string path = dir.file("free.cdx");
  {
    auto f = CdxFile::create(path, ShareMode::Exclusive);
    std::vector<Entry> in;
    for (int i = 0; i < 2000; ++i) in.emplace_back("K" + std::to_string(i), static_cast<std::uint32_t>(i + 1));
    TagInfo t;
    t.keyExpr = "K";
    t.keyLength = kKeyLen;
    t.name = "A";
    ASSERT_TRUE((*f)->addTag(t, feeder(in)));
    t.name = "B";
    ASSERT_TRUE((*f)->addTag(t, feeder(in)));
    ASSERT_TRUE((*f)->dropTag("B"));
  }
  std::string d = slurp(path);
  // The free-list head is stored at byte 4, and each free page starts with the offset of the next
  // one.
  const std::uint32_t head = le32(d, 4), second = le32(d, head);
  ASSERT_NE(head, 0u);
  ASSERT_NE(second, 0u);
  // Makes the second free page point back to the head, so the list never ends.
  put32(d, second, head);  // head -> second -> head -> ...
  spill(path, d);
  auto f = CdxFile::open(path, ShareMode::Shared);
  ASSERT_TRUE(f);
  Status failed;
  // Keeps inserting until some insert needs a free page and meets the loop.
  for (int i = 0; i < 3000 && failed.isOk(); ++i)
    failed = (*f)->insertKey(0, "N" + std::to_string(i), static_cast<std::uint32_t>(5000 + i));
  EXPECT_TRUE(failed.isCorruption()) << failed.toString();
  auto g = CdxFile::open(path, ShareMode::Shared);
  ASSERT_TRUE(g);
  // A fresh open must still find the tag a valid tree.
  EXPECT_TRUE((*g)->checkTag(0, [](std::string_view, std::uint32_t) {}));
}

TEST(CdxCorruption, NotAnIndexAtAll) {
  TestDir dir;
  // An empty file, text, and a block of zeros are all refused as Corruption, while a missing file
  // is reported as NotFound.
  for (const std::string& bytes : {std::string(), std::string(100, 'x'), std::string(4096, '\0')}) {
    spill(dir.file("x.cdx"), bytes);
    auto f = CdxFile::open(dir.file("x.cdx"), ShareMode::Shared);
    ASSERT_FALSE(f);
    EXPECT_TRUE(f.status().isCorruption()) << f.status().toString();
  }
  EXPECT_TRUE(CdxFile::open(dir.file("missing.cdx"), ShareMode::Shared).status().isNotFound());
}

}  // namespace
}  // namespace orv::tables
