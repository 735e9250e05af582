// The byte layout of a dBase table (.dbf) header and of the fields of its
// records, as this engine reads and writes it. Pure functions over bytes: no
// I/O here (dbf_file.h does the reading and writing).
//
// Header (all integers little-endian):
//   0      version: 0x03 dBase III / FoxPro without memo, 0xF5 FoxPro 2.x with
//          .fpt memo (the two this engine writes); read-only: 0x02, 0xFB
//          FoxBASE, 0x30-0x32 Visual FoxPro, 0x83 dBase III with .dbt memo,
//          0x43 0x63 0x8B 0xCB dBase IV variants
//   1..3   date of last update: year - 1900, month, day
//   4..7   record count
//   8..9   header length = offset of record 1
//   10..11 record length, deletion flag included
//   12..27 reserved (zero)
//   28     flags: 0x01 structural .cdx, 0x02 memo fields, 0x04 database container
//   29     code page mark: 0x03 Windows-1252 (written); 0x00 read as 1252;
//          other marks: text read as 1252 bytes, the table is read-only
//   30..31 reserved
//   32..   field descriptors, 32 bytes each, then 0x0D (Visual FoxPro adds a
//          263-byte backlink after the terminator)
// Field descriptor:
//   0..10  name, NUL-padded   11 type letter   12..15 offset in the record (VFP)
//   16     width   17 decimals   18 flags (VFP: 0x01 system, 0x02 nullable)
// Record: 1 flag byte (0x20 live, 0x2A deleted) then the fields back to back.
// After the last record: 0x1A.
//
// Field storage in the tables this engine writes:
//   C  Windows-1252 text, blank-padded, 1..254
//   N  ASCII number right-aligned, blank-padded, width 1..20, decimals < width
//   D  YYYYMMDD, 8 blanks when empty
//   L  T/F (read: T t Y y true; F f N n false; blank or ? unset = false)
//   M  10 bytes: the .fpt block number in ASCII, right-aligned; blanks = none
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/status.h"

namespace orv::tables {

inline constexpr std::uint8_t kVersionNoMemo = 0x03;
inline constexpr std::uint8_t kVersionFoxMemo = 0xF5;
inline constexpr std::uint8_t kCodePage1252 = 0x03;
// Table flag: the compound index of the table's own name (T.dbf, T.cdx) is
// its structural index, opened with the table.
inline constexpr std::uint8_t kFlagStructuralIndex = 0x01;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';
inline constexpr char kEofMarker = 0x1A;
inline constexpr std::size_t kHeaderPrefix = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kVfpBacklink = 263;
inline constexpr std::size_t kMemoPointerWidth = 10;
// Record numbers stay below the lowest byte the whole-file lock covers.
inline constexpr std::uint32_t kMaxRecords = 0x07FFFFFE;

// One field of a structure: the descriptor list of DBSTRUCT/DBCREATE.
struct FieldDescriptor {
  std::string name;   // upper case, up to 10 characters
  char type = 'C';    // C N D L M (read-only files may hold F I B Y T G P ...)
  int width = 0;
  int decimals = 0;
  friend bool operator==(const FieldDescriptor&, const FieldDescriptor&) = default;
};

// How a table's memo fields are stored.
enum class MemoKind { None, Fpt, FptBinaryPointer, Dbt };

struct FieldLayout {
  FieldDescriptor desc;
  std::uint32_t offset = 0;  // in the record, after the flag byte's position 0
  std::uint8_t flags = 0;
};

struct TableHeader {
  std::uint8_t version = kVersionNoMemo;
  int year = 0, month = 0, day = 0;  // last update
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t tableFlags = 0;
  std::uint8_t codePage = kCodePage1252;
  std::vector<FieldLayout> fields;
  MemoKind memo = MemoKind::None;
  // Empty when this engine can write the table faithfully; otherwise why not.
  std::string readOnlyReason;

  bool writable() const { return readOnlyReason.empty(); }
  bool hasMemoFields() const;
  // Index of the field with this name (case-insensitive), or -1.
  int fieldIndex(std::string_view name) const;
};

// Parses the fixed 32-byte prefix; `path` names the file in messages.
Result<TableHeader> parseHeaderPrefix(std::string_view bytes, const std::string& path);
// Parses the field descriptors from the whole header (headerLength bytes).
Status parseDescriptors(std::string_view header, const std::string& path, TableHeader* h);

// Checks a structure and lays it out (version, offsets, lengths). Invalid
// names, types, widths or duplicate names give Status::Invalid.
Result<TableHeader> layoutStructure(const std::vector<FieldDescriptor>& fields);

// The whole header as written: prefix, descriptors, 0x0D.
std::string encodeHeader(const TableHeader& h);
// Bytes 1..7: date and record count (what an append rewrites).
std::string encodeCountAndDate(const TableHeader& h);

// Sets the last-update date to today.
void stampToday(TableHeader& h);

// A blank record: live flag and every field blank.
std::string blankRecord(const TableHeader& h);

// The memo block a record points to (0 = none). Corruption on a malformed pointer.
Result<std::uint32_t> memoBlockOf(const TableHeader& h, const FieldLayout& f, std::string_view record,
                                  const std::string& path);
// Stores a block number (0 = none) into a memo field of a writable table.
void putMemoBlock(const FieldLayout& f, std::uint32_t block, std::string& record);

std::string fieldBytes(const FieldLayout& f, std::string_view record);

}  // namespace orv::tables
