// Chunked external sort of index keys (see cdx_sort.h). A spilled run is a
// sequence of records: keyLen key bytes, then the record number (4 bytes,
// little-endian), in a temporary file that disappears when closed.
#include "tables/cdx_sort.h"

#include "tables/cdx_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <numeric>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace orv::tables::cdx {

struct KeySorter::Run {
  std::uint64_t offset = 0;     // next record to read from the file
  std::uint64_t remaining = 0;  // records still in the file
  std::vector<std::uint8_t> buf;
  std::size_t bufPos = 0, bufEnd = 0;
  const std::uint8_t* current = nullptr;  // current record, inside buf
};

namespace {

constexpr std::size_t kRunBuffer = 64 * 1024;
// Ranges up to this many entries are finished by insertion.
constexpr std::uint32_t kInsertionRange = 16;
// Entries the sorted read gathers at a time, and how far ahead it reads.
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kReadAhead = 16;

// Bytes shared at the start of a and b, at most `limit`.
int commonPrefix(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  int i = 0;
  for (; i + 8 <= limit; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      const int k = (std::endian::native == std::endian::little ? std::countr_zero(x ^ y) : std::countl_zero(x ^ y)) >> 3;
      return i + k;
    }
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

std::uint32_t recnoAt(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

void LargeBuffer::allocate(std::size_t bytes) {
  reset();
  if (bytes == 0) return;
#ifdef __linux__
  constexpr std::size_t kHuge = 2u << 20;
  if (bytes >= kHuge) {  // aligned to the huge page size, so that whole huge pages fit
    const std::size_t len = (bytes + kHuge - 1) / kHuge * kHuge;
    void* raw = ::mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw != MAP_FAILED) {
      auto* base = static_cast<std::uint8_t*>(raw);
      const std::size_t lead = (kHuge - reinterpret_cast<std::uintptr_t>(base) % kHuge) % kHuge;
      if (lead > 0) ::munmap(base, lead);
      if (kHuge - lead > 0) ::munmap(base + lead + len, kHuge - lead);
      ::madvise(base + lead, len, MADV_HUGEPAGE);
      data_ = base + lead;
      mapped_ = len;
      size_ = bytes;
      return;
    }
  }
#endif
  data_ = ::operator new(bytes);
  size_ = bytes;
}

void LargeBuffer::reset() {
  if (!data_) return;
#ifdef __linux__
  if (mapped_ > 0) ::munmap(data_, mapped_);
  else
#endif
    ::operator delete(data_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

KeySorter::KeySorter(int keyLen, std::size_t memory, const std::uint8_t* order)
    : keyLen_(keyLen), memory_(memory), order_(order) {}

KeySorter::~KeySorter() {
  if (tmp_) std::fclose(tmp_);
}

std::size_t KeySorter::chunkLimit() const {
  return std::min<std::size_t>(std::max<std::size_t>(16, memory_ / (entryBytes(keyLen_) + kSortBytes)), 0xFFFFFFF0u);
}

void KeySorter::reserve(std::uint64_t entries) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(entries, 16), chunkLimit()));
  if (want > capacity_) grow(want);
}

// Room for `entries` entries in the chunk, keeping those gathered.
void KeySorter::grow(std::size_t entries) {
  const std::size_t kl = static_cast<std::size_t>(keyLen_);
  LargeBuffer keys, recnos;
  keys.allocate(entries * kl);
  recnos.allocate(entries * sizeof(std::uint32_t));
  if (used_ > 0) {
    std::memcpy(keys.data(), keys_.data(), used_ * kl);
    std::memcpy(recnos.data(), recnos_.data(), used_ * sizeof(std::uint32_t));
  }
  keys_.swap(keys);
  recnos_.swap(recnos);
  capacity_ = entries;
}

Status KeySorter::add(const std::uint8_t* key, std::uint32_t recno) {
  if (used_ >= capacity_) {
    // Grows by doubling up to the memory limit (a build that knows its
    // size reserves it at once), then spills.
    if (capacity_ < chunkLimit()) {
      grow(std::min(chunkLimit(), std::max<std::size_t>(capacity_ * 2, 4096)));
    } else {
      ORV_RETURN_IF_ERROR(spill(ownSpace_));
    }
  }
  std::uint32_t* rec = recnos();
  if (used_ > 0 && recno <= rec[used_ - 1]) recnosAscending_ = false;
  std::memcpy(keys() + static_cast<std::size_t>(used_) * keyLen_, key, static_cast<std::size_t>(keyLen_));
  rec[used_++] = recno;
  ++total_;
  return Status::ok();
}

// ---- the in-memory sort -----------------------------------------------------

#pragma pack(push, 4)
struct KeySorter::Item {
  std::uint64_t prefix;  // weights of key bytes [base, base + 8) of the range being sorted
  std::uint32_t pos;
};
#pragma pack(pop)


std::uint64_t KeySorter::prefixAt(const std::uint8_t* key, int from) const {
  const int n = std::min(8, keyLen_ - from);
  std::uint64_t p = 0;
  if (n == 8) {
    std::memcpy(&p, key + from, 8);
    if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
    // Bytes below 'A' weigh what they are in both orders (digits, blanks).
    if (order_ == binaryOrder() || (((p + 0x3F3F3F3F3F3F3F3Full) | p) & 0x8080808080808080ull) == 0) return p;
    p = 0;
  }
  for (int j = 0; j < n; ++j) p = (p << 8) | order_[key[from + j]];
  return n > 0 ? p << (8 * (8 - n)) : 0;
}

void KeySorter::sortChunk(SortSpace& space) {
  static_assert(sizeof(Item) == 12);
  const std::uint32_t n = used_;
  perm_.allocate(static_cast<std::size_t>(n) * sizeof(std::uint32_t));
  std::uint32_t* out = perm();
  cursor_ = blockStart_ = blockEnd_ = 0;
  if (n < 2) {
    if (n == 1) out[0] = 0;
    return;
  }
  // Bytes every key shares are skipped from the start.
  const std::uint8_t* first = keyAt(0);
  int common = keyLen_;
  for (std::uint32_t i = 1; i < n && common > 0; ++i) common = commonPrefix(first, keyAt(i), common);
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Item);
  if (space.items.size() < bytes) space.items.allocate(bytes);
  if (space.scratch.size() < bytes) space.scratch.allocate(bytes);
  auto* a = static_cast<Item*>(space.items.data());
  for (std::uint32_t i = 0; i < n; ++i) a[i] = Item{prefixAt(keyAt(i), common), i};
  radix(a, static_cast<Item*>(space.scratch.data()), n, common, 0);
  for (std::uint32_t i = 0; i < n; ++i) out[i] = a[i].pos;
  if (&space == &ownSpace_ && runs_.empty()) {  // sorted once and for all: the space is not needed again
    ownSpace_.items.reset();
    ownSpace_.scratch.reset();
  }
}

// Equal keys: record order. Entries added in record order already are
// (every step of the sort keeps the order of equal keys).
void KeySorter::orderEqualKeys(Item* a, std::uint32_t n) const {
  if (recnosAscending_) return;
  const std::uint32_t* rec = recnos();
  std::sort(a, a + n, [rec](const Item& x, const Item& y) { return rec[x.pos] < rec[y.pos]; });
}

// The items of a range whose keys share bytes [0, base) and whose prefixes
// hold bytes [base, base + 8).
void KeySorter::insertion(Item* a, std::uint32_t n, int base) const {
  const int rest = base + 8;
  auto less = [&](const Item& x, const Item& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (rest < keyLen_) {
      const int c = compareKeys(keyAt(x.pos) + rest, keyAt(y.pos) + rest, keyLen_ - rest, order_);
      if (c != 0) return c < 0;
    }
    return recnos()[x.pos] < recnos()[y.pos];
  };
  for (std::uint32_t i = 1; i < n; ++i) {
    const Item v = a[i];
    std::uint32_t j = i;
    for (; j > 0 && less(v, a[j - 1]); --j) a[j] = a[j - 1];
    a[j] = v;
  }
}

// Sorts a range whose keys share bytes [0, base + byte); its prefixes hold
// bytes [base, base + 8). `tmp` is scratch space of the same size.
void KeySorter::radix(Item* a, Item* tmp, std::uint32_t n, int base, int byte) {
  for (;;) {
    if (n < 2) return;
    if (byte == 8) {  // the prefixes are used up: load the next eight bytes
      if (base + 8 >= keyLen_) return orderEqualKeys(a, n);
      base += 8;
      byte = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (i + 16 < n) __builtin_prefetch(keyAt(a[i + 16].pos) + base);
        a[i].prefix = prefixAt(keyAt(a[i].pos), base);
      }
      continue;
    }
    if (n <= kInsertionRange) return insertion(a, n, base);
    const int shift = 56 - 8 * byte;
    std::uint32_t counts[256] = {};
    for (std::uint32_t i = 0; i < n; ++i) ++counts[(a[i].prefix >> shift) & 0xFF];
    if (counts[(a[0].prefix >> shift) & 0xFF] == n) {  // one byte value: the next byte
      ++byte;
      continue;
    }
    std::uint32_t next[256];
    std::uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      next[b] = sum;
      sum += counts[b];
    }
    for (std::uint32_t i = 0; i < n; ++i) tmp[next[(a[i].prefix >> shift) & 0xFF]++] = a[i];
    std::memcpy(a, tmp, static_cast<std::size_t>(n) * sizeof(Item));
    std::uint32_t start = 0;
    for (int b = 0; b < 256; ++b) {
      if (counts[b] > 1) radix(a + start, tmp + start, counts[b], base, byte + 1);
      start += counts[b];
    }
    return;
  }
}

// ---- runs ---------------------------------------------------------------------

Status KeySorter::spill(SortSpace& space) {
  if (used_ == 0) return Status::ok();
  if (!tmp_) {
    tmp_ = std::tmpfile();
    if (!tmp_) return Status::ioError("no se pudo crear el archivo temporal para ordenar claves");
  }
  sortChunk(space);
  auto run = std::make_unique<Run>();
  run->offset = static_cast<std::uint64_t>(std::ftell(tmp_));
  run->remaining = used_;
  std::vector<std::uint8_t> out;
  out.reserve(kRunBuffer + keyLen_ + 4);
  const std::uint32_t* rec = recnos();
  for (std::uint32_t i = 0; i < used_; ++i) {
    const std::uint32_t pos = perm()[i];
    const std::uint8_t* k = keyAt(pos);
    out.insert(out.end(), k, k + keyLen_);
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(rec[pos] >> s));
    if (out.size() >= kRunBuffer) {
      if (std::fwrite(out.data(), 1, out.size(), tmp_) != out.size())
        return Status::ioError("no se pudo escribir el archivo temporal de claves");
      out.clear();
    }
  }
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), tmp_) != out.size())
    return Status::ioError("no se pudo escribir el archivo temporal de claves");
  runs_.push_back(std::move(run));
  used_ = 0;
  recnosAscending_ = true;
  perm_.reset();
  return Status::ok();
}

Status KeySorter::finish(SortSpace* space) {
  SortSpace& use = space ? *space : ownSpace_;
  if (runs_.empty()) {  // everything fits: no temporary file
    sortChunk(use);
    return Status::ok();
  }
  ORV_RETURN_IF_ERROR(spill(use));
  keys_.reset();
  recnos_.reset();
  ownSpace_.items.reset();
  ownSpace_.scratch.reset();
  if (std::fflush(tmp_) != 0) return Status::ioError("no se pudo escribir el archivo temporal de claves");
  merging_ = true;
  const std::size_t rec = static_cast<std::size_t>(keyLen_) + 4;
  for (auto& r : runs_) r->buf.resize((kRunBuffer / rec + 1) * rec);
  heap_.clear();
  for (std::size_t i = 0; i < runs_.size(); ++i)
    if (advanceRun(*runs_[i])) heap_.push_back(static_cast<int>(i));
  ORV_RETURN_IF_ERROR(status_);
  lastKey_.resize(static_cast<std::size_t>(keyLen_));
  std::make_heap(heap_.begin(), heap_.end(), [this](int a, int b) { return runGreater(a, b); });
  return Status::ok();
}

// Moves a run to its next record, refilling its buffer from the file.
bool KeySorter::advanceRun(Run& r) {
  const std::size_t rec = static_cast<std::size_t>(keyLen_) + 4;
  if (r.bufPos < r.bufEnd) {
    r.current = r.buf.data() + r.bufPos;
    r.bufPos += rec;
    return true;
  }
  if (r.remaining == 0) return false;
  const std::size_t n = std::min<std::uint64_t>(r.remaining, r.buf.size() / rec);
  if (std::fseek(tmp_, static_cast<long>(r.offset), SEEK_SET) != 0 || std::fread(r.buf.data(), rec, n, tmp_) != n) {
    status_ = Status::ioError("no se pudo leer el archivo temporal de claves");
    return false;
  }
  r.offset += n * rec;
  r.remaining -= n;
  r.bufPos = rec;
  r.bufEnd = n * rec;
  r.current = r.buf.data();
  return true;
}

bool KeySorter::runGreater(int a, int b) const {
  const std::uint8_t* x = runs_[a]->current;
  const std::uint8_t* y = runs_[b]->current;
  int c = compareKeys(x, y, keyLen_, order_);
  if (c != 0) return c > 0;
  return recnoAt(x + keyLen_) > recnoAt(y + keyLen_);
}

void KeySorter::gatherBlock() {
  const std::size_t kl = static_cast<std::size_t>(keyLen_);
  const std::size_t n = std::min<std::size_t>(kBlock, used_ - cursor_);
  blockKeys_.resize(n * kl);
  blockRecnos_.resize(n);
  const std::uint32_t* p = perm() + cursor_;
  const std::uint32_t* rec = recnos();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kReadAhead < n) {
      const std::uint8_t* k = keyAt(p[i + kReadAhead]);
      __builtin_prefetch(k);
      __builtin_prefetch(k + kl - 1);
      __builtin_prefetch(rec + p[i + kReadAhead]);
    }
    std::memcpy(blockKeys_.data() + i * kl, keyAt(p[i]), kl);
    blockRecnos_[i] = rec[p[i]];
  }
  blockStart_ = cursor_;
  blockEnd_ = cursor_ + n;
}

bool KeySorter::next(const std::uint8_t** key, std::uint32_t* recno) {
  if (merging_) return mergeNext(key, recno);
  if (cursor_ >= used_) return false;
  if (cursor_ >= blockEnd_) gatherBlock();
  const std::size_t i = cursor_++ - blockStart_;
  *key = blockKeys_.data() + i * static_cast<std::size_t>(keyLen_);
  *recno = blockRecnos_[i];
  return true;
}

bool KeySorter::mergeNext(const std::uint8_t** key, std::uint32_t* recno) {
  auto greater = [this](int a, int b) { return runGreater(a, b); };
  if (pendingPop_ >= 0) {  // the run handed out last time moves on now
    Run& r = *runs_[pendingPop_];
    std::pop_heap(heap_.begin(), heap_.end(), greater);
    heap_.pop_back();
    if (advanceRun(r)) {
      heap_.push_back(pendingPop_);
      std::push_heap(heap_.begin(), heap_.end(), greater);
    }
    pendingPop_ = -1;
    if (!status_) return false;
  }
  if (heap_.empty()) return false;
  const int top = heap_.front();
  const std::uint8_t* rec = runs_[top]->current;
  std::memcpy(lastKey_.data(), rec, keyLen_);
  *key = lastKey_.data();
  *recno = recnoAt(rec + keyLen_);
  pendingPop_ = top;
  return true;
}

}  // namespace orv::tables::cdx
