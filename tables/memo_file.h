// Memo files: FoxPro .fpt (read and written) and dBase III .dbt (read only).
//
// .fpt layout (integers big-endian):
//   header, 512 bytes: 0..3 next free block; 4..5 unused; 6..7 block size
//   (64 for the files this engine creates); 8..511 unused (zero)
//   a memo starts on a block boundary (offset = block * block size):
//   0..3 type (1 text, 0 picture, 2 object), 4..7 data length, then the data,
//   running over as many consecutive blocks as it needs; no block holds two memos.
// Block number 0 in a record means "no memo" (the header occupies the first blocks).
//
// .dbt (dBase III): 512-byte blocks, header 0..3 next free block (little-endian),
// memo text ends at the first 0x1A.
//
// Concurrency: allocation of new blocks takes the exclusive lock on byte
// 0x7FFFFFFE of the memo file, re-reads the next-free pointer, writes the
// data, moves the pointer and unlocks. A rewritten memo that still fits the
// blocks it had is written in place (its record is locked by the writer); one
// that grew takes new blocks and the old ones stay unused until a pack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables/dbf_format.h"
#include "tables/os.h"

namespace orv::tables {

inline constexpr std::size_t kFptHeaderSize = 512;
inline constexpr std::uint16_t kDefaultBlockSize = 64;

class MemoFile {
 public:
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  static Result<std::unique_ptr<MemoFile>> open(const std::string& path, MemoKind kind, bool write, ShareMode share);
  // Creates (or truncates) an empty .fpt.
  static Result<std::unique_ptr<MemoFile>> create(const std::string& path, std::uint16_t blockSize = kDefaultBlockSize);

  const std::string& path() const { return file_.path(); }
  std::uint32_t blockSize() const { return blockSize_; }

  // The stored bytes (Windows-1252 text) of the memo at `block`; "" for block 0.
  Result<std::string> read(std::uint32_t block) const;
  // Stores `data` as a text memo and returns its block number (0 for empty
  // data). Reuses `oldBlock` when the new text fits the blocks it occupies.
  Result<std::uint32_t> write(std::uint32_t oldBlock, std::string_view data);
  // The next-free pointer as stored in the header.
  Result<std::uint32_t> nextFree() const;
  // Back to an empty file (header only). REQUIRES: exclusive use.
  Status clear();
  Status sync() { return file_.sync(); }

 private:
  MemoFile(File f, MemoKind kind) : file_(std::move(f)), kind_(kind) {}
  Status readHeader();
  Result<std::string> readDbt(std::uint32_t block) const;
  // Blocks a memo of `len` data bytes occupies.
  std::uint64_t blocksFor(std::uint64_t len) const { return (len + 8 + blockSize_ - 1) / blockSize_; }
  Result<std::uint32_t> append(std::string_view data);
  Status writeBlock(std::uint32_t block, std::string_view data);

  File file_;
  MemoKind kind_;
  std::uint32_t blockSize_ = kDefaultBlockSize;
};

}  // namespace orv::tables
