// External sort of (key, recno) pairs for building a tag: keys are gathered
// in chunks of bounded size, each chunk is sorted in memory and, when more
// than one is needed, written to a temporary file as a sorted run; the runs
// are then merged. Order: key bytes (through the byte weights of the key
// order), then record number.
//
// The in-memory sort is a most-significant-byte radix sort suited to
// fixed-width keys. It works on small items that carry the weights of the
// next eight key bytes and the entry's position: each pass distributes a
// range by one of those bytes into 256 buckets (stable, so equal keys keep
// the order they were added in) reading nothing but the items, bytes every
// key of a range shares are skipped, a range whose eight bytes are used up
// loads the next eight, and small ranges finish by insertion. Keys are never
// moved; the sorted order is kept as a permutation of their positions, and
// reading in order gathers the keys of a block of entries at a time.
//
// One sorter is used by one thread at a time; several sorters may be filled
// and sorted on different threads at once (they share nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tables/status.h"

namespace orv::tables::cdx {

// Memory for large arrays of plain values: not zero-filled, released
// whole, and on Linux backed by huge pages where the system allows it (a
// sort visits its keys at random: far fewer page faults and address
// translation misses).
class LargeBuffer final {
 public:
  LargeBuffer() = default;
  ~LargeBuffer() { reset(); }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  // Drops the old contents. Throws std::bad_alloc when there is no memory.
  void allocate(std::size_t bytes);
  void reset();
  void swap(LargeBuffer& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(mapped_, o.mapped_);
  }
  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // 0: from operator new
};

// Scratch space of the in-memory sort, kept by a thread that sorts one
// chunk after another so that each sort reuses the memory of the last.
struct SortSpace {
  LargeBuffer items;
  LargeBuffer scratch;
};

class KeySorter final {
 public:
  // `memory`: bytes of keys and bookkeeping kept in memory per chunk (see
  // entryBytes); `order`: byte weights of the key order (cdx_format.h).
  KeySorter(int keyLen, std::size_t memory, const std::uint8_t* order);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Memory one entry keeps from gathering to reading: the key, its record
  // number and its position in the sorted order.
  static std::size_t entryBytes(int keyLen) { return static_cast<std::size_t>(keyLen) + 12; }
  // Memory one entry takes besides while its chunk is being sorted (the
  // sort's scratch space).
  static constexpr std::size_t kSortBytes = 24;

  int keyLength() const { return keyLen_; }
  // Room for `entries` entries at once (within the memory limit), for a
  // caller that knows how many will come.
  void reserve(std::uint64_t entries);
  // REQUIRES: key points at keyLen bytes.
  Status add(const std::uint8_t* key, std::uint32_t recno);
  // Ends the input and sorts; the pairs can then be read in order with
  // next(). `space`: scratch space to use (and keep) instead of the
  // sorter's own.
  Status finish(SortSpace* space = nullptr);
  // The next pair in order; false at the end (or on a read error, see status()).
  // `*key` stays valid until the following call.
  bool next(const std::uint8_t** key, std::uint32_t* recno);
  Status status() const { return status_; }
  std::size_t runs() const { return runs_.size(); }
  std::uint64_t count() const { return total_; }

 private:
  struct Run;
  std::size_t chunkLimit() const;
  void grow(std::size_t entries);
  struct Item;
  std::uint64_t prefixAt(const std::uint8_t* key, int from) const;
  void sortChunk(SortSpace& space);
  void radix(Item* a, Item* tmp, std::uint32_t n, int base, int byte);
  void insertion(Item* a, std::uint32_t n, int base) const;
  void orderEqualKeys(Item* a, std::uint32_t n) const;
  void gatherBlock();
  const std::uint8_t* keyAt(std::uint32_t pos) const { return keys() + static_cast<std::size_t>(pos) * keyLen_; }
  std::uint8_t* keys() const { return static_cast<std::uint8_t*>(keys_.data()); }
  std::uint32_t* recnos() const { return static_cast<std::uint32_t*>(recnos_.data()); }
  std::uint32_t* perm() const { return static_cast<std::uint32_t*>(perm_.data()); }
  Status spill(SortSpace& space);
  bool mergeNext(const std::uint8_t** key, std::uint32_t* recno);
  bool advanceRun(Run& r);
  bool runGreater(int a, int b) const;

  int keyLen_;
  std::size_t memory_;
  const std::uint8_t* order_;
  std::size_t capacity_ = 0;  // entries per chunk
  LargeBuffer keys_;
  LargeBuffer recnos_;
  std::uint32_t used_ = 0;  // entries in the chunk
  std::uint64_t total_ = 0;
  bool recnosAscending_ = true;  // entries were added in record order: the stable sort orders equal keys
  LargeBuffer perm_;  // sorted positions (used_ of them once sorted)
  SortSpace ownSpace_;  // when the caller gives none, and for runs
  std::size_t cursor_ = 0;
  // Reading in order gathers the keys of a block of entries at a time (the
  // sorted order visits them at random; one tight loop reads them ahead).
  std::vector<std::uint8_t> blockKeys_;
  std::vector<std::uint32_t> blockRecnos_;
  std::size_t blockStart_ = 0, blockEnd_ = 0;
  std::FILE* tmp_ = nullptr;
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<int> heap_;  // run indexes, smallest current entry first
  int pendingPop_ = -1;    // run whose current entry was handed out last
  std::vector<std::uint8_t> lastKey_;
  Status status_;
  bool merging_ = false;
};

}  // namespace orv::tables::cdx
