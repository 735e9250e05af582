// The lookup table of the .cdx page cache: page offset -> cached page, open
// addressing with linear probing (one probe in the common case, no node
// allocation per entry). Offset 0 marks a free slot (no tree page lives
// there: it is the directory header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tables/cdx_format.h"

namespace orv::tables::cdx {

struct CacheSlot {
  std::uint32_t off = 0;
  std::size_t bytes = 0;
  std::shared_ptr<Node> node;
};

class PageTable final {
 public:
  PageTable() { slots_.resize(kInitial); }

  CacheSlot* find(std::uint32_t off) {
    if (off == 0) return nullptr;
    for (std::size_t i = home(off);; i = (i + 1) & mask()) {
      CacheSlot& s = slots_[i];
      if (s.off == off) return &s;
      if (s.off == 0) return nullptr;
    }
  }
  // REQUIRES: off != 0 and not present.
  CacheSlot& insert(std::uint32_t off) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = home(off);
    while (slots_[i].off != 0) i = (i + 1) & mask();
    ++count_;
    slots_[i].off = off;
    return slots_[i];
  }
  void erase(CacheSlot* s) {
    std::size_t i = static_cast<std::size_t>(s - slots_.data());
    slots_[i] = CacheSlot{};
    --count_;
    // Backward shift: pull later entries of the probe run into the hole.
    for (std::size_t j = (i + 1) & mask(); slots_[j].off != 0; j = (j + 1) & mask()) {
      const std::size_t h = home(slots_[j].off);
      const bool between = i <= j ? (h > i && h <= j) : (h > i || h <= j);
      if (between) continue;
      slots_[i] = std::move(slots_[j]);
      slots_[j] = CacheSlot{};
      i = j;
    }
  }
  void clear() {
    slots_.assign(kInitial, CacheSlot{});
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t kInitial = 64;
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(std::uint32_t off) const {
    return static_cast<std::size_t>(((off >> 9) * 0x9E3779B97F4A7C15ull) >> 32) & mask();
  }
  void grow() {
    std::vector<CacheSlot> old;
    old.swap(slots_);
    slots_.resize(old.size() * 2);
    count_ = 0;
    for (CacheSlot& s : old)
      if (s.off != 0) {
        CacheSlot& d = insert(s.off);
        d.bytes = s.bytes;
        d.node = std::move(s.node);
      }
  }

  std::vector<CacheSlot> slots_;
  std::size_t count_ = 0;
};

}  // namespace orv::tables::cdx
