// External sort of (key, recno) pairs for building a tag: keys are gathered
// in chunks of bounded size, each chunk is sorted in memory and, when more
// than one is needed, written to a temporary file as a sorted run; the runs
// are then merged. Order: key bytes, then record number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::tables::cdx {

class KeySorter final {
 public:
  // `memory`: bytes of keys plus sort entries kept in memory per chunk;
  // `order`: byte weights of the key order (cdx_format.h).
  KeySorter(int keyLen, std::size_t memory, const std::uint8_t* order);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // REQUIRES: key points at keyLen bytes.
  Status add(const std::uint8_t* key, std::uint32_t recno);
  // Ends the input; the pairs can then be read in order with next().
  Status finish();
  // The next pair in order; false at the end (or on a read error, see status()).
  bool next(const std::uint8_t** key, std::uint32_t* recno);
  Status status() const { return status_; }
  std::size_t runs() const { return runs_.size(); }

 private:
  struct Item {
    std::uint64_t prefix[2];  // weights of 16 key bytes after the chunk's common prefix: most comparisons end here
    std::uint32_t pos;     // key offset in keys_ / keyLen
    std::uint32_t recno;
  };
  struct Run;
  void sortChunk();
  Status spill();
  bool less(const Item& a, const Item& b) const;
  bool mergeNext(const std::uint8_t** key, std::uint32_t* recno);
  bool advanceRun(Run& r);
  bool runGreater(int a, int b) const;

  int keyLen_;
  std::size_t memory_;
  const std::uint8_t* order_;
  std::vector<std::uint8_t> keys_;
  std::vector<Item> items_;
  std::size_t chunkEntries_ = 0;
  int common_ = 0;  // bytes every key of the chunk shares with its first key
  std::size_t cursor_ = 0;
  std::FILE* tmp_ = nullptr;
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<int> heap_;  // run indexes, smallest current entry first
  int pendingPop_ = -1;    // run whose current entry was handed out last
  std::vector<std::uint8_t> lastKey_;
  Status status_;
  bool merging_ = false;
};

}  // namespace orv::tables::cdx
