// Building a tag: keys are sorted first (cdx_sort.h, without holding the
// index lock), then the tree is loaded bottom-up under the lock. Leaves are
// filled completely in key order and written side by side, each one's
// entries packed into its page as they arrive; the levels above are made
// from the last entry of every page of the level below once that level is
// complete. Every level therefore occupies consecutive pages, its sibling
// links point at the neighbouring pages, and the pages go to the file in
// large sequential writes. Pages are appended at the end of the file (never
// taken from the free list, so a build that fails half-way leaves only
// unused bytes past the old end).
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "tables/cdx_impl.h"
#include "tables/cdx_sort.h"

namespace orv::tables {

namespace {

using cdx::kNoPage;
using cdx::kPageSize;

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

std::uint32_t lowMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1); }

class TreeLoader final {
 public:
  TreeLoader(cdx::Pager& pager, int keyLen, std::uint8_t pad)
      : pager_(pager), kl_(keyLen), pad_(pad), prev_(static_cast<std::size_t>(keyLen)) {
    buf_.reserve(kBufferBytes);
  }

  // REQUIRES: entries arrive in tree order.
  Status add(const std::uint8_t* key, std::uint32_t recno);
  // Writes what is left and returns the root page.
  Result<std::uint32_t> finish();

 private:
  static constexpr std::size_t kBufferBytes = 256 * 1024;
  static constexpr int kMaxLeafEntries = cdx::kLeafSpace / 3;

  void startLeaf(std::uint32_t off);
  Status finishLeaf(std::uint32_t right, bool root);
  void encodeInterior(std::uint8_t* page, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                      std::size_t from, std::size_t count) const;
  void noteSeparator(const std::uint8_t* key, std::uint32_t recno, std::uint32_t page);
  Status emit(std::uint32_t off, const std::uint8_t* page);
  Status flush();

  cdx::Pager& pager_;
  const int kl_;
  const std::uint8_t pad_;
  // The leaf being filled: key bytes already in page_ (from the end), entry fields aside.
  bool started_ = false;
  std::uint32_t leafOff_ = 0, prevLeaf_ = kNoPage;
  int count_ = 0, stored_ = 0, bpe_ = 0;
  std::uint32_t maxRec_ = 0;
  int keyPos_ = static_cast<int>(kPageSize);
  std::uint32_t recs_[kMaxLeafEntries];
  std::uint8_t dups_[kMaxLeafEntries], trails_[kMaxLeafEntries];
  std::uint8_t page_[kPageSize];
  std::vector<std::uint8_t> prev_;  // the last key added
  // The last entry of every finished page of the level being made.
  std::vector<std::uint8_t> sepKeys_;
  std::vector<std::uint32_t> sepRecnos_, sepPages_;
  // Consecutive pages not yet written, from bufStart_.
  std::vector<std::uint8_t> buf_;
  std::uint32_t bufStart_ = 0;
};

void TreeLoader::startLeaf(std::uint32_t off) {
  leafOff_ = off;
  started_ = true;
  count_ = stored_ = 0;
  maxRec_ = 0;
  bpe_ = cdx::leafBitsFor(kl_, 0).bytesPerEntry;
  keyPos_ = static_cast<int>(kPageSize);
  std::memset(page_, 0, sizeof page_);
}

Status TreeLoader::add(const std::uint8_t* key, std::uint32_t recno) {
  if (!started_) startLeaf(pager_.allocateAtEnd(1));
  int trail = 0;
  while (trail < kl_ && key[kl_ - 1 - trail] == pad_) ++trail;
  int dup = count_ > 0 ? commonPrefix(prev_.data(), key, kl_ - trail) : 0;
  std::uint32_t maxRec = std::max(maxRec_, recno);
  int bpe = maxRec == maxRec_ ? bpe_ : cdx::leafBitsFor(kl_, maxRec).bytesPerEntry;
  int len = kl_ - dup - trail;
  if (count_ > 0 && (count_ + 1) * bpe + stored_ + len > cdx::kLeafSpace) {
    const std::uint32_t lastRec = recs_[count_ - 1];
    const std::uint32_t done = leafOff_;
    const std::uint32_t next = pager_.allocateAtEnd(1);
    ORV_RETURN_IF_ERROR(finishLeaf(next, false));
    noteSeparator(prev_.data(), lastRec, done);
    prevLeaf_ = done;
    startLeaf(next);
    dup = 0;
    maxRec = recno;
    bpe = cdx::leafBitsFor(kl_, recno).bytesPerEntry;
    len = kl_ - trail;
  }
  keyPos_ -= len;
  std::memcpy(page_ + keyPos_, key + dup, static_cast<std::size_t>(len));
  recs_[count_] = recno;
  dups_[count_] = static_cast<std::uint8_t>(dup);
  trails_[count_] = static_cast<std::uint8_t>(trail);
  ++count_;
  stored_ += len;
  maxRec_ = maxRec;
  bpe_ = bpe;
  std::memcpy(prev_.data(), key, static_cast<std::size_t>(kl_));
  return Status::ok();
}

Status TreeLoader::finishLeaf(std::uint32_t right, bool root) {
  std::uint8_t* p = page_;
  const cdx::LeafBits b = cdx::leafBitsFor(kl_, maxRec_);
  cdx::putLe16(p, static_cast<std::uint16_t>(cdx::kAttrLeaf | (root ? cdx::kAttrRoot : 0)));
  cdx::putLe16(p + 2, static_cast<std::uint16_t>(count_));
  cdx::putLe32(p + 4, root ? kNoPage : prevLeaf_);
  cdx::putLe32(p + 8, root ? kNoPage : right);
  const int entriesEnd = cdx::kLeafHeaderSize + count_ * b.bytesPerEntry;
  cdx::putLe16(p + 12, static_cast<std::uint16_t>(keyPos_ - entriesEnd));
  cdx::putLe32(p + 14, lowMask(b.recBits));
  p[18] = static_cast<std::uint8_t>(lowMask(b.dupBits));
  p[19] = static_cast<std::uint8_t>(lowMask(b.trailBits));
  p[20] = static_cast<std::uint8_t>(b.recBits);
  p[21] = static_cast<std::uint8_t>(b.dupBits);
  p[22] = static_cast<std::uint8_t>(b.trailBits);
  p[23] = static_cast<std::uint8_t>(b.bytesPerEntry);
  for (int i = 0; i < count_; ++i) {
    std::uint64_t v = recs_[i] | (static_cast<std::uint64_t>(dups_[i]) << b.recBits) |
                      (static_cast<std::uint64_t>(trails_[i]) << (b.recBits + b.dupBits));
    std::uint8_t* e = p + cdx::kLeafHeaderSize + i * b.bytesPerEntry;
    for (int k = 0; k < b.bytesPerEntry; ++k, v >>= 8) e[k] = static_cast<std::uint8_t>(v & 0xFF);
  }
  return emit(leafOff_, p);
}

void TreeLoader::noteSeparator(const std::uint8_t* key, std::uint32_t recno, std::uint32_t page) {
  sepKeys_.insert(sepKeys_.end(), key, key + kl_);
  sepRecnos_.push_back(recno);
  sepPages_.push_back(page);
}

void TreeLoader::encodeInterior(std::uint8_t* p, std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                                std::size_t from, std::size_t count) const {
  std::memset(p, 0, kPageSize);
  cdx::putLe16(p, attr);
  cdx::putLe16(p + 2, static_cast<std::uint16_t>(count));
  cdx::putLe32(p + 4, left);
  cdx::putLe32(p + 8, right);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* e = p + cdx::kPageHeaderSize + i * static_cast<std::size_t>(kl_ + 8);
    std::memcpy(e, sepKeys_.data() + (from + i) * static_cast<std::size_t>(kl_), static_cast<std::size_t>(kl_));
    cdx::putBe32(e + kl_, sepRecnos_[from + i]);
    cdx::putBe32(e + kl_ + 4, sepPages_[from + i]);
  }
}

Status TreeLoader::emit(std::uint32_t off, const std::uint8_t* page) {
  if (!buf_.empty() && off != bufStart_ + buf_.size()) ORV_RETURN_IF_ERROR(flush());
  if (buf_.empty()) bufStart_ = off;
  buf_.insert(buf_.end(), page, page + kPageSize);
  if (buf_.size() >= kBufferBytes) return flush();
  return Status::ok();
}

Status TreeLoader::flush() {
  if (buf_.empty()) return Status::ok();
  Status s = pager_.writeDirect(bufStart_, buf_.data(), buf_.size());
  buf_.clear();
  return s;
}

Result<std::uint32_t> TreeLoader::finish() {
  if (!started_) startLeaf(pager_.allocateAtEnd(1));  // no entries: an empty root leaf
  if (sepPages_.empty()) {     // one leaf: it is the root
    ORV_RETURN_IF_ERROR(finishLeaf(kNoPage, true));
    ORV_RETURN_IF_ERROR(flush());
    return leafOff_;
  }
  ORV_RETURN_IF_ERROR(finishLeaf(kNoPage, false));
  noteSeparator(prev_.data(), recs_[count_ - 1], leafOff_);
  const std::size_t cap = static_cast<std::size_t>(cdx::interiorCapacity(kl_));
  std::uint8_t page[kPageSize];
  for (;;) {  // one interior level per round, from the separators of the level below
    const std::size_t entries = sepPages_.size();
    const std::size_t pages = (entries + cap - 1) / cap;
    const bool root = pages == 1;
    std::vector<std::uint8_t> keys;
    std::vector<std::uint32_t> recnos, offsets;
    std::uint32_t prev = kNoPage;
    std::uint32_t off = pager_.allocateAtEnd(1);
    for (std::size_t pg = 0; pg < pages; ++pg) {
      const std::size_t from = pg * cap, count = std::min(cap, entries - from);
      const std::uint32_t next = pg + 1 < pages ? pager_.allocateAtEnd(1) : kNoPage;
      encodeInterior(page, root ? cdx::kAttrRoot : 0, root ? kNoPage : prev, root ? kNoPage : next, from, count);
      ORV_RETURN_IF_ERROR(emit(off, page));
      const std::size_t last = from + count - 1;
      keys.insert(keys.end(), sepKeys_.begin() + static_cast<std::ptrdiff_t>(last * kl_),
                  sepKeys_.begin() + static_cast<std::ptrdiff_t>((last + 1) * kl_));
      recnos.push_back(sepRecnos_[last]);
      offsets.push_back(off);
      prev = off;
      off = next;
    }
    if (root) {
      ORV_RETURN_IF_ERROR(flush());
      return offsets.front();
    }
    sepKeys_.swap(keys);
    sepRecnos_.swap(recnos);
    sepPages_.swap(offsets);
  }
}

}  // namespace

Status validateCdxTag(const std::string& file, const TagInfo& info) {
  const std::string& n = info.name;
  bool nameOk = !n.empty() && n.size() <= static_cast<std::size_t>(cdx::kTagNameLength) &&
                std::isalpha(static_cast<unsigned char>(n[0]));
  for (char c : n) nameOk = nameOk && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!nameOk) return Status::invalid(file + ": nombre de etiqueta inválido \"" + n + "\"");
  if (info.keyLength < 1 || info.keyLength > cdx::kMaxKeyLength)
    return Status::invalid(file + ": longitud de clave inválida en la etiqueta " + n);
  if (info.type != KeyType::Character && info.keyLength != 8)
    return Status::invalid(file + ": las claves numéricas y de fecha ocupan 8 bytes (etiqueta " + n + ")");
  if (info.keyExpr.empty() || !cdx::expressionsFit(info.keyExpr, info.forExpr))
    return Status::invalid(file + ": expresiones inválidas o demasiado largas en la etiqueta " + n);
  return Status::ok();
}

namespace {

// Pulls every pair from `next` into the sorter.
Status gather(const std::string& file, const TagInfo& info, std::uint8_t pad,
              const std::function<bool(std::string& key, std::uint32_t& recno)>& next, cdx::KeySorter& sorter) {
  std::string key;
  std::vector<std::uint8_t> full(static_cast<std::size_t>(info.keyLength));
  std::uint32_t recno = 0;
  while (next(key, recno)) {
    if (key.size() > full.size())
      return Status::invalid(file + ": clave más larga que la etiqueta " + info.name);
    std::memcpy(full.data(), key.data(), key.size());
    std::memset(full.data() + key.size(), pad, full.size() - key.size());
    ORV_RETURN_IF_ERROR(sorter.add(full.data(), recno));
  }
  return sorter.finish();
}

// Loads the sorted pairs (one entry per key for unique tags) into a new tree.
Result<std::uint32_t> loadTree(cdx::Pager& pager, const TagInfo& info, std::uint8_t pad, cdx::KeySorter& sorter) {
  TreeLoader loader(pager, info.keyLength, pad);
  const std::size_t kl = static_cast<std::size_t>(info.keyLength);
  std::vector<std::uint8_t> prev(kl);
  std::uint32_t prevRec = 0;
  bool any = false;
  const std::uint8_t* key;
  std::uint32_t recno;
  while (sorter.next(&key, &recno)) {
    const bool sameKey = any && std::memcmp(prev.data(), key, kl) == 0;
    if (sameKey && (info.unique || prevRec == recno)) continue;
    std::memcpy(prev.data(), key, kl);
    prevRec = recno;
    any = true;
    ORV_RETURN_IF_ERROR(loader.add(key, recno));
  }
  ORV_RETURN_IF_ERROR(sorter.status());
  return loader.finish();
}

}  // namespace

std::uint8_t padFor(KeyType type) { return type == KeyType::Character ? cdx::kCharPad : cdx::kBinaryPad; }

Status buildSortedCdxTag(CdxFile::Impl& f, const TagInfo& info, cdx::KeySorter& sorter) {
  ORV_RETURN_IF_ERROR(validateCdxTag(f.path(), info));
  if (sorter.keyLength() != info.keyLength)
    return Status::invalid(f.path() + ": claves de otra longitud para la etiqueta " + info.name);
  const std::uint8_t pad = padFor(info.type);
  ORV_RETURN_IF_ERROR(f.beginWrite());
  Status s = [&]() -> Status {
    const std::string upper = upperTagName(info.name);
    const int existing = f.findLoaded(upper);
    std::uint32_t header;
    if (existing >= 0) {  // replaced in place: the tag keeps its order number
      CdxTagState old = f.tagStates()[existing];
      header = old.tree.header;
      ORV_RETURN_IF_ERROR(f.releaseTree(old.tree));
    } else {
      header = f.pager().allocateAtEnd(2);
    }
    auto root = loadTree(f.pager(), info, pad, sorter);
    if (!root) return root.status();
    cdx::Header h;
    h.root = *root;
    h.keyLength = info.keyLength;
    h.options = cdx::kOptCompact | cdx::kOptCompound | (info.unique ? cdx::kOptUnique : 0) |
                (info.forExpr.empty() ? 0 : cdx::kOptFor);
    h.descending = info.descending;
    h.keyExpr = info.keyExpr;
    h.forExpr = info.forExpr;
    std::uint8_t page[cdx::kHeaderSize];
    cdx::encodeHeader(h, page);
    ORV_RETURN_IF_ERROR(f.pager().writeDirect(header, page, sizeof page));
    if (existing < 0) ORV_RETURN_IF_ERROR(f.insertDirectoryEntry(upper, header));
    f.setKeyType(upper, info.type);
    f.invalidateTags();
    f.pager().noteChange();
    return f.loadTags();
  }();
  if (!s) f.fail(s);
  Status e = f.endWrite();
  return s ? e : s;
}

namespace {

struct Leftmost {
  bool operator()(const cdx::Node&, int) const { return false; }
};

// The entries of a tree in storage order, leaf by leaf along the sibling links.
class EntryWalk {
 public:
  EntryWalk(cdx::Pager& pager, const cdx::Tree& tree) : pager_(pager), tree_(tree) {}
  Status start() {
    std::vector<cdx::PathStep> path;
    ORV_RETURN_IF_ERROR(cdx::descend(pager_, tree_, Leftmost{}, false, &path));
    leaf_ = path.back().node;
    if (!leaf_->isLeaf()) return Status::corruption(cdx::pageError(pager_.path(), leaf_->offset, "página interior sin hijas"));
    i_ = 0;
    return settle();
  }
  bool done() const { return !leaf_; }
  const std::uint8_t* key() const { return leaf_->key(i_); }
  std::uint32_t recno() const { return leaf_->recnos[i_]; }
  Status next() {
    ++i_;
    return settle();
  }

 private:
  Status settle() {
    while (leaf_ && i_ >= leaf_->count) {
      if (leaf_->right == kNoPage) {
        leaf_.reset();
        return Status::ok();
      }
      if (++hops_ > pager_.pageCount())
        return Status::corruption(cdx::pageError(pager_.path(), leaf_->offset, "hojas enlazadas en ciclo"));
      auto r = pager_.fetch(leaf_->right, tree_.keyLen, tree_.pad);
      if (!r) return r.status();
      if (!(*r)->isLeaf() || (*r)->left != leaf_->offset)
        return Status::corruption(cdx::pageError(pager_.path(), (*r)->offset, "enlaces entre hojas inconsistentes"));
      leaf_ = *r;
      i_ = 0;
    }
    return Status::ok();
  }

  cdx::Pager& pager_;
  const cdx::Tree& tree_;
  cdx::NodeRef leaf_;
  int i_ = 0;
  std::uint64_t hops_ = 0;
};

// The tree of a tag written anew from its entries merged with sorted keys;
// the old pages go to the free list.
Status mergeIntoTag(CdxFile::Impl& f, CdxTagState& t, cdx::KeySorter& keys) {
  cdx::Tree old = t.tree;
  const int kl = old.keyLen;
  const auto len = static_cast<std::size_t>(kl);
  TreeLoader loader(f.pager(), kl, old.pad);
  EntryWalk walk(f.pager(), old);
  ORV_RETURN_IF_ERROR(walk.start());
  const std::uint8_t* nk = nullptr;
  std::uint32_t nr = 0;
  bool haveNew = keys.next(&nk, &nr);
  std::vector<std::uint8_t> prev(len);
  std::uint32_t prevRec = 0;
  bool any = false;
  while (!walk.done() || haveNew) {
    bool fromOld = !walk.done();
    if (fromOld && haveNew) {
      const int c = cdx::compareKeys(walk.key(), nk, kl, old.order());
      fromOld = c < 0 || (c == 0 && walk.recno() <= nr);
    }
    const std::uint8_t* key = fromOld ? walk.key() : nk;
    const std::uint32_t recno = fromOld ? walk.recno() : nr;
    const bool sameKey = any && std::memcmp(prev.data(), key, len) == 0;
    if (!(sameKey && (old.unique || prevRec == recno))) {
      std::memcpy(prev.data(), key, len);
      prevRec = recno;
      any = true;
      ORV_RETURN_IF_ERROR(loader.add(key, recno));
    }
    if (fromOld) ORV_RETURN_IF_ERROR(walk.next());
    else haveNew = keys.next(&nk, &nr);
  }
  ORV_RETURN_IF_ERROR(keys.status());
  auto root = loader.finish();
  if (!root) return root.status();
  ORV_RETURN_IF_ERROR(f.releaseTree(old));
  t.tree.root = *root;
  t.tree.rootChanged = true;
  f.noteRoot(&t, t.tree);
  return Status::ok();
}

}  // namespace

Status addSortedCdxKeys(CdxFile::Impl& f, int tag, cdx::KeySorter& keys, bool rewrite) {
  ORV_RETURN_IF_ERROR(f.beginWrite());
  Status s = [&]() -> Status {
    CdxTagState* t = f.tagAt(tag);
    if (!t) return Status::invalid(f.path() + ": no existe la etiqueta " + std::to_string(tag));
    if (keys.keyLength() != t->tree.keyLen)
      return Status::invalid(f.path() + ": claves de otra longitud para la etiqueta " + t->info.name);
    if (rewrite) {
      ORV_RETURN_IF_ERROR(mergeIntoTag(f, *t, keys));
      f.pager().noteChange();
      return Status::ok();
    }
    cdx::TreeWriter writer(f.pager(), t->tree, &f.scratchPath);
    const std::uint8_t* key;
    std::uint32_t recno;
    bool any = false;
    Status r;
    while (r.isOk() && keys.next(&key, &recno)) {
      bool added = false;
      r = writer.insert(key, recno, &added);
      f.noteRoot(t, t->tree);
      any = any || added;
      if (r) r = f.pager().trim();
    }
    f.scratchPath.clear();
    if (any) f.pager().noteChange();
    ORV_RETURN_IF_ERROR(r);
    return keys.status();
  }();
  if (!s) f.fail(s);
  Status e = f.endWrite();
  return s ? e : s;
}

Status buildCdxTag(CdxFile::Impl& f, const TagInfo& info,
                   const std::function<bool(std::string& key, std::uint32_t& recno)>& next) {
  ORV_RETURN_IF_ERROR(validateCdxTag(f.path(), info));
  const std::uint8_t pad = padFor(info.type);
  cdx::KeySorter sorter(info.keyLength, f.sortMemory, cdx::orderFor(pad));
  ORV_RETURN_IF_ERROR(gather(f.path(), info, pad, next, sorter));
  return buildSortedCdxTag(f, info, sorter);
}

}  // namespace orv::tables
