// The .fpt memo file: layout, block reuse and growth, damaged pointers.
#include <gtest/gtest.h>

#include <fstream>

#include "tables/memo_file.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::TestDir;

// Reads the whole file as raw bytes; binary mode leaves the header's zero bytes untouched.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MemoFile, NewFileHasTheFoxProHeader) {
  TestDir dir;
  auto m = MemoFile::create(dir.file("m.fpt"));
  ASSERT_TRUE(m) << m.status().toString();
  std::string b = readAll(dir.file("m.fpt"));
  // A fresh file is only the 512-byte header, so no memo block has been handed out yet.
  ASSERT_EQ(b.size(), 512u);
  EXPECT_EQ(b.substr(0, 4), std::string("\0\0\0\x08", 4));  // next free block 8 (512 / 64)
  EXPECT_EQ(b.substr(6, 2), std::string("\0\x40", 2));      // block size 64, big-endian
}

TEST(MemoFile, BlocksAreReusedWhenTheTextFitsAndTakenAnewWhenItGrows) {
  TestDir dir;
  auto m = MemoFile::create(dir.file("m.fpt"));
  ASSERT_TRUE(m);
  MemoFile& memo = **m;
  // Blocks are 64 bytes and each memo adds an 8-byte header, so 12 bytes of text take 20 bytes,
  // one block: the first memo lands on block 8 and the next free block becomes 9.
  auto a = memo.write(0, "primera nota");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, 8u);
  auto b = memo.write(0, std::string(100, 'x'));  // 108 bytes with its header: two blocks
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, 9u);
  // Block 8 plus blocks 9 and 10 are in use, so the next free block is 11.
  EXPECT_EQ(*memo.nextFree(), 11u);

  auto same = memo.write(*a, "otra nota, cabe");  // still one block: in place
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, *a);
  auto grown = memo.write(*a, std::string(300, 'y'));  // needs 5 blocks: new ones
  ASSERT_TRUE(grown);
  // 300 + 8 = 308 bytes need ceil(308 / 64) = 5 blocks, 11 to 15, so block 8 is left behind and
  // the next free block becomes 16.
  EXPECT_EQ(*grown, 11u);
  EXPECT_EQ(*memo.nextFree(), 16u);

  EXPECT_EQ(*memo.read(*grown), std::string(300, 'y'));
  EXPECT_EQ(*memo.read(*b), std::string(100, 'x'));
  EXPECT_EQ(*memo.write(*b, ""), 0u);  // empty text: no block
  EXPECT_EQ(*memo.read(0), "");

  std::string bytes = readAll(dir.file("m.fpt"));
  // Blocks 0 to 15 at 64 bytes each: the file ends right after the last block written.
  EXPECT_EQ(bytes.size(), 16u * 64);
  EXPECT_EQ(bytes.substr(11 * 64, 8), std::string("\0\0\0\x01\0\0\x01\x2C", 8));  // text, 300 bytes
}

TEST(MemoFile, DamagedPointersAndLengthsAreCorruption) {
  TestDir dir;
  std::string path = dir.file("m.fpt");
  {
    auto m = MemoFile::create(path);
    ASSERT_TRUE(m);
    ASSERT_TRUE((*m)->write(0, "hola"));
  }
  auto m = MemoFile::open(path, MemoKind::Fpt, false, ShareMode::Shared);
  ASSERT_TRUE(m);
  // After one write only block 8 exists: blocks 0 to 7 are the 512-byte header, and the file ends
  // before block 9.
  for (std::uint32_t block : {3u, 9u, 1000000u}) {  // inside the header, past the end
    auto r = (*m)->read(block);
    ASSERT_FALSE(r) << block;
    EXPECT_TRUE(r.status().isCorruption());
    // Each corruption message names the file path.
    EXPECT_NE(r.status().message().find(path), std::string::npos);
  }
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Offset 8 * 64 + 4 is the length word in block 8's memo header.
    f.seekp(8 * 64 + 4);
    f.write("\x7F\0\0\0", 4);  // length far past the end
  }
  auto r = (*m)->read(8);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.status().isCorruption());
}

TEST(MemoFile, TooShortFileIsCorruption) {
  TestDir dir;
  std::string path = dir.file("short.fpt");
  // Three bytes is shorter than the 512-byte header, so opening must fail rather than read a
  // partial header.
  std::ofstream(path, std::ios::binary) << "abc";
  auto m = MemoFile::open(path, MemoKind::Fpt, false, ShareMode::Shared);
  ASSERT_FALSE(m);
  EXPECT_TRUE(m.status().isCorruption());
}

}  // namespace
}  // namespace orv::tables
