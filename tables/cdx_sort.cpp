// Chunked external sort of index keys (see cdx_sort.h). A spilled run is a
// sequence of records: keyLen key bytes, then the record number (4 bytes,
// little-endian), in a temporary file that disappears when closed.
#include "tables/cdx_sort.h"

#include "tables/cdx_format.h"

#include <algorithm>
#include <cstring>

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
}

KeySorter::KeySorter(int keyLen, std::size_t memory, const std::uint8_t* order)
    : keyLen_(keyLen), memory_(memory), order_(order) {}

KeySorter::~KeySorter() {
  if (tmp_) std::fclose(tmp_);
}

Status KeySorter::add(const std::uint8_t* key, std::uint32_t recno) {
  if (items_.capacity() == 0) {  // one allocation per chunk, no growth beyond the limit
    chunkEntries_ = std::max<std::size_t>(16, memory_ / (static_cast<std::size_t>(keyLen_) + sizeof(Item)));
    keys_.reserve(chunkEntries_ * keyLen_);
    items_.reserve(chunkEntries_);
  }
  if (items_.empty()) {
    common_ = keyLen_;
  } else {
    const std::uint8_t* first = keys_.data();
    int c = 0;
    while (c < common_ && first[c] == key[c]) ++c;
    common_ = c;
  }
  Item it;
  it.prefix[0] = it.prefix[1] = 0;  // filled in by sortChunk, once the common prefix is known
  it.pos = static_cast<std::uint32_t>(items_.size());
  it.recno = recno;
  keys_.insert(keys_.end(), key, key + keyLen_);
  items_.push_back(it);
  if (items_.size() >= chunkEntries_) return spill();
  return Status::ok();
}

bool KeySorter::less(const Item& a, const Item& b) const {
  if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
  if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
  const int from = common_ + 16;
  if (keyLen_ > from) {
    int c = compareKeys(keys_.data() + static_cast<std::size_t>(a.pos) * keyLen_ + from,
                        keys_.data() + static_cast<std::size_t>(b.pos) * keyLen_ + from, keyLen_ - from, order_);
    if (c != 0) return c < 0;
  }
  return a.recno < b.recno;
}

void KeySorter::sortChunk() {
  for (Item& it : items_) {
    const std::uint8_t* k = keys_.data() + static_cast<std::size_t>(it.pos) * keyLen_;
    for (int w = 0; w < 2; ++w) {
      std::uint64_t p = 0;
      for (int i = common_ + 8 * w; i < common_ + 8 * (w + 1); ++i) p = (p << 8) | (i < keyLen_ ? order_[k[i]] : 0);
      it.prefix[w] = p;
    }
  }
  std::sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) { return less(a, b); });
}

Status KeySorter::spill() {
  if (items_.empty()) return Status::ok();
  if (!tmp_) {
    tmp_ = std::tmpfile();
    if (!tmp_) return Status::ioError("no se pudo crear el archivo temporal para ordenar claves");
  }
  sortChunk();
  auto run = std::make_unique<Run>();
  run->offset = static_cast<std::uint64_t>(std::ftell(tmp_));
  run->remaining = items_.size();
  std::vector<std::uint8_t> out;
  out.reserve(kRunBuffer + keyLen_ + 4);
  for (const Item& it : items_) {
    const std::uint8_t* k = keys_.data() + static_cast<std::size_t>(it.pos) * keyLen_;
    out.insert(out.end(), k, k + keyLen_);
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(it.recno >> s));
    if (out.size() >= kRunBuffer) {
      if (std::fwrite(out.data(), 1, out.size(), tmp_) != out.size())
        return Status::ioError("no se pudo escribir el archivo temporal de claves");
      out.clear();
    }
  }
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), tmp_) != out.size())
    return Status::ioError("no se pudo escribir el archivo temporal de claves");
  runs_.push_back(std::move(run));
  keys_.clear();
  items_.clear();
  return Status::ok();
}

Status KeySorter::finish() {
  if (runs_.empty()) {  // everything fits: no temporary file
    sortChunk();
    cursor_ = 0;
    return Status::ok();
  }
  ORV_RETURN_IF_ERROR(spill());
  keys_.shrink_to_fit();
  items_.shrink_to_fit();
  if (std::fflush(tmp_) != 0) return Status::ioError("no se pudo escribir el archivo temporal de claves");
  merging_ = true;
  const std::size_t rec = static_cast<std::size_t>(keyLen_) + 4;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& r = *runs_[i];
    r.buf.resize((kRunBuffer / rec + 1) * rec);
  }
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

namespace {
std::uint32_t recnoAt(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
}  // namespace

bool KeySorter::runGreater(int a, int b) const {
  const std::uint8_t* x = runs_[a]->current;
  const std::uint8_t* y = runs_[b]->current;
  int c = compareKeys(x, y, keyLen_, order_);
  if (c != 0) return c > 0;
  return recnoAt(x + keyLen_) > recnoAt(y + keyLen_);
}

bool KeySorter::next(const std::uint8_t** key, std::uint32_t* recno) {
  if (merging_) return mergeNext(key, recno);
  if (cursor_ >= items_.size()) return false;
  if (cursor_ + 8 < items_.size())  // sorted order visits keys_ at random: read ahead
    __builtin_prefetch(keys_.data() + static_cast<std::size_t>(items_[cursor_ + 8].pos) * keyLen_);
  const Item& it = items_[cursor_++];
  *key = keys_.data() + static_cast<std::size_t>(it.pos) * keyLen_;
  *recno = it.recno;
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
