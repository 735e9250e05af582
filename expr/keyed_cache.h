// A one-entry cache of a small value under a 64-bit key (a layout id, a
// registry stamp) that several threads may read and fill at once without
// locks: a sequence counter tells a reader whether it saw a consistent pair.
// A writer that finds another writer busy simply skips filling.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace orv::expr {

template <class T>
class KeyedCache {
 public:
  std::optional<T> get(std::uint64_t key) const {
    std::uint32_t s1 = seq_.load(std::memory_order_acquire);
    if (s1 == 0 || (s1 & 1)) return std::nullopt;
    std::uint64_t k = key_.load(std::memory_order_relaxed);
    T v = value_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (seq_.load(std::memory_order_relaxed) != s1 || k != key) return std::nullopt;
    return v;
  }

  void put(std::uint64_t key, T value) const {
    std::uint32_t s = seq_.load(std::memory_order_relaxed);
    if ((s & 1) || !seq_.compare_exchange_strong(s, s + 1, std::memory_order_acq_rel)) return;
    std::atomic_thread_fence(std::memory_order_release);
    key_.store(key, std::memory_order_relaxed);
    value_.store(value, std::memory_order_relaxed);
    seq_.store(s + 2 == 0 ? 2 : s + 2, std::memory_order_release);
  }

 private:
  mutable std::atomic<std::uint32_t> seq_{0};  // 0: empty; odd: being written
  mutable std::atomic<std::uint64_t> key_{0};
  mutable std::atomic<T> value_{};
};

}  // namespace orv::expr
