// Table header layout, code page conversion and the reading of damaged or
// foreign table files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "tables/codepage.h"
#include "tables/dbf_file.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::TestDir;

// Reads the whole file as raw bytes.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates and rewrites the file with exactly these bytes.
void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  std::string all;
  // All byte values except zero must survive the trip to UTF-8 and back unchanged.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  auto back = utf8ToCp1252(cp1252ToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
  EXPECT_EQ(cp1252ToUtf8("\xD1" "and\xFA \x80"), "Ñandú €");
}

TEST(CodePage, CharactersOutside1252AreRefusedAndNamed) {
  std::string bad;
  // `bad` receives the offending UTF-8 sequence so the caller can name it.
  EXPECT_FALSE(utf8ToCp1252("precio en \xE2\x82\xBD", &bad).has_value());  // ruble sign
  EXPECT_EQ(bad, "\xE2\x82\xBD");
  EXPECT_FALSE(utf8ToCp1252("\xC3").has_value());  // cut sequence
  // utf8Length counts characters, not bytes.
  EXPECT_EQ(utf8Length("Ñandú"), 5u);
}

TEST(DbfHeader, CreatedTablesUseTheFoxProLayout) {
  TestDir dir;
  // recordLength is one deletion byte plus the field widths: 1+8+14+8+1 = 32 and 1+8+10 = 19.
  struct Case {
    std::vector<FieldDescriptor> fields;
    std::uint8_t version;
    std::uint16_t recordLength;
  } cases[] = {
      {{{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 14, 2}, {"ALTA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}}, 0x03, 32},
      {{{"CODIGO", 'C', 8, 0}, {"TEXTO", 'M', 10, 0}}, 0xF5, 19},
  };
  for (const auto& c : cases) {
    std::string path = dir.file("t.dbf");
    auto d = DbfFile::create(path, c.fields, true);
    ASSERT_TRUE(d) << d.status().toString();
    // Closes the new file before its bytes are read.
    d->reset();
    std::string bytes = readAll(path);
    // The expected size is a 32-byte header, 32 bytes per field, one header terminator and one
    // final marker, with no records. For four fields that is 32+128+2 = 162.
    ASSERT_EQ(bytes.size(), 32 + 32 * c.fields.size() + 1 + 1);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), c.version);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[29]), 0x03);  // Windows-1252
    EXPECT_EQ(bytes[32 + 32 * c.fields.size()], 0x0D);
    EXPECT_EQ(bytes.back(), 0x1A);
    auto again = DbfFile::open(path, ShareMode::Shared);
    ASSERT_TRUE(again) << again.status().toString();
    EXPECT_EQ((*again)->header().recordLength, c.recordLength);
    EXPECT_TRUE((*again)->writable());
    ASSERT_EQ((*again)->header().fields.size(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ((*again)->header().fields[i].desc, c.fields[i]);
  }
}

TEST(DbfHeader, BadStructuresAreRefused) {
  TestDir dir;
  // The rejected structures are: no fields, a name starting with a digit, an overlong name, zero
  // width, numeric width 21, decimals equal to the width, an unknown type, and two names differing
  // only in case.
  std::vector<std::vector<FieldDescriptor>> bad = {
      {},
      {{"1ABC", 'C', 5, 0}},
      {{"DEMASIADOLARGO", 'C', 5, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'N', 21, 0}},
      {{"A", 'N', 5, 5}},
      {{"A", 'X', 5, 0}},
      {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
  };
  for (const auto& s : bad) {
    auto d = DbfFile::create(dir.file("bad.dbf"), s, true);
    EXPECT_FALSE(d);
    EXPECT_EQ(d.status().code(), Status::Code::Invalid);
  }
}

TEST(DbfHeader, AppendKeepsCountDateAndEofMarker) {
  TestDir dir;
  std::string path = dir.file("a.dbf");
  { ASSERT_TRUE(DbfFile::create(path, {{"N", 'C', 3, 0}}, true)); }
  auto d = DbfFile::open(path, ShareMode::Shared);
  ASSERT_TRUE(d);
  // Each record is a deletion byte (blank) followed by the 3-byte field.
  for (const char* v : {" AAA", " BBB"}) {
    auto r = (*d)->appendRecord(v);
    ASSERT_TRUE(r) << r.status().toString();
  }
  std::string bytes = readAll(path);
  std::uint32_t count;
  // Bytes 4 to 7 hold the record count, read here in host byte order.
  std::memcpy(&count, bytes.data() + 4, 4);
  EXPECT_EQ(count, 2u);
  // The file ends with the two 4-byte records followed by the final marker.
  EXPECT_EQ(bytes.substr(bytes.size() - 9), " AAA BBB\x1A");
  EXPECT_GE(static_cast<unsigned char>(bytes[1]), 124);  // year - 1900, 2024 or later
  EXPECT_EQ((*d)->lockedRecords().size(), 2u);  // an append locks its record
}

// Damaged files: each gives Corruption naming the file, never a crash.
TEST(DbfHeader, DamagedFilesAreReportedByName) {
  TestDir dir;
  std::string good = dir.file("good.dbf");
  {
    auto d = DbfFile::create(good, {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 10, 2}}, true);
    ASSERT_TRUE(d);
    // 19 blanks fill one record: 1 deletion byte + 8 + 10.
    ASSERT_TRUE((*d)->appendRecord(std::string(19, ' ')));
    ASSERT_TRUE((*d)->flushHeader());
  }
  const std::string base = readAll(good);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"truncated", [](std::string& b) { b.resize(20); }},
      {"empty", [](std::string& b) { b.clear(); }},
      {"foreign", [](std::string& b) { b[0] = 'P'; }},
      {"header past end", [](std::string& b) { b[8] = '\xFF'; b[9] = '\x7F'; }},
      {"header too short", [](std::string& b) { b[8] = 10; b[9] = 0; }},
      {"count past end", [](std::string& b) { b[4] = 9; }},
      {"no terminator", [](std::string& b) { b[96] = 'X'; }},
      {"fields longer than record", [](std::string& b) { b[10] = 5; b[11] = 0; }},
      {"zero width", [](std::string& b) { b[32 + 16] = 0; }},
  };
  // Each case damages a fresh copy of the good file. Byte 4 is the record count, as read in the
  // append test. Byte 96 = 32 + 32×2 is the terminator after two descriptors. 32+16 lies in the
  // first field's descriptor.
  for (const auto& c : cases) {
    std::string bytes = base;
    c.damage(bytes);
    std::string path = dir.file("bad.dbf");
    writeAll(path, bytes);
    auto d = DbfFile::open(path, ShareMode::Shared);
    ASSERT_FALSE(d) << c.what;
    EXPECT_TRUE(d.status().isCorruption()) << c.what << ": " << d.status().toString();
    EXPECT_NE(d.status().message().find(path), std::string::npos) << c.what;
    // A failed open must leave the damaged bytes exactly as written.
    EXPECT_EQ(readAll(path), bytes) << c.what << ": the file must not be written";
  }
}

TEST(DbfHeader, OtherDialectsAreReadOnly) {
  TestDir dir;
  std::string path = dir.file("vfp.dbf");
  {
    auto d = DbfFile::create(path, {{"CODIGO", 'C', 8, 0}}, true);
    ASSERT_TRUE(d);
    ASSERT_TRUE((*d)->appendRecord(" ABCDEFGH"));
    ASSERT_TRUE((*d)->flushHeader());
  }
  std::string bytes = readAll(path);
  for (int mark : {0x00, 0x03}) {  // Windows-1252, stated or implied: writable
    bytes[29] = static_cast<char>(mark);
    writeAll(path, bytes);
    EXPECT_TRUE((*DbfFile::open(path, ShareMode::Shared))->writable()) << mark;
  }
  bytes[29] = 0x02;  // code page 850: read, never written
  writeAll(path, bytes);
  EXPECT_FALSE((*DbfFile::open(path, ShareMode::Shared))->writable());
  bytes[29] = 0x03;
  bytes[0] = static_cast<char>(0x83);  // dBase III with .dbt memo
  writeAll(path, bytes);
  auto d = DbfFile::open(path, ShareMode::Shared);
  ASSERT_TRUE(d) << d.status().toString();
  EXPECT_FALSE((*d)->writable());
  std::string rec;
  ASSERT_TRUE((*d)->readRecord(1, rec));
  EXPECT_EQ(rec, " ABCDEFGH");
  // Writes and appends on a read-only dialect fail as Unsupported, and the file is left untouched.
  EXPECT_EQ((*d)->writeRecord(1, rec).code(), Status::Code::Unsupported);
  EXPECT_EQ((*d)->appendRecord(rec).status().code(), Status::Code::Unsupported);
  EXPECT_EQ(readAll(path), bytes);
}

}  // namespace
}  // namespace orv::tables
