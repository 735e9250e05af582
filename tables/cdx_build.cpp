// Building a tag: keys are sorted first (cdx_sort.h, without holding the
// index lock), then the tree is loaded bottom-up under the lock: leaves are
// filled completely in key order, each finished page hands its last entry to
// the level above, and pages are appended at the end of the file (never
// taken from the free list, so a build that fails half-way leaves only
// unused bytes past the old end).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "tables/cdx_impl.h"
#include "tables/cdx_sort.h"

namespace orv::tables {

namespace {

using cdx::kNoPage;
using cdx::Node;

class BulkLoader final {
 public:
  BulkLoader(cdx::Pager& pager, int keyLen, std::uint8_t pad) : pager_(pager), keyLen_(keyLen), pad_(pad) {}

  Status add(const std::uint8_t* key, std::uint32_t recno) { return addAt(0, key, recno, 0); }
  // Writes what is left and returns the root page.
  Result<std::uint32_t> finish();

 private:
  struct Level {
    Node cur;
    Node pending;  // finished, waiting for its right neighbour's offset
    bool hasPending = false;
    std::uint64_t finished = 0;
  };
  Level& level(std::size_t i);
  bool fits(const Node& n, const std::uint8_t* key, std::uint32_t recno) const;
  static void append(Node& n, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child, int added);
  Status addAt(std::size_t lv, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child);
  Status finishNode(std::size_t lv);
  Status write(const Node& n);

  cdx::Pager& pager_;
  int keyLen_;
  std::uint8_t pad_;
  std::vector<Level> levels_;
  std::uint8_t page_[cdx::kPageSize];
};

BulkLoader::Level& BulkLoader::level(std::size_t i) {
  while (levels_.size() <= i) {
    Level l;
    l.cur.keyLen = keyLen_;
    l.cur.pad = pad_;
    l.cur.attr = levels_.empty() ? cdx::kAttrLeaf : 0;
    levels_.push_back(std::move(l));
  }
  return levels_[i];
}

bool BulkLoader::fits(const Node& n, const std::uint8_t* key, std::uint32_t recno) const {
  if (!n.isLeaf()) return n.count < cdx::interiorCapacity(keyLen_);
  const int add = cdx::storedLength(n.count ? n.key(n.count - 1) : nullptr, key, keyLen_, pad_);
  return cdx::leafBytes(n.count + 1, n.stored + add, keyLen_, std::max(n.maxRecno, recno)) <= cdx::kLeafSpace;
}

void BulkLoader::append(Node& n, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child, int added) {
  n.keys.insert(n.keys.end(), key, key + n.keyLen);
  n.recnos.push_back(recno);
  if (!n.isLeaf()) n.children.push_back(child);
  ++n.count;
  n.stored += added;
  n.maxRecno = std::max(n.maxRecno, recno);
}

Status BulkLoader::addAt(std::size_t lv, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child) {
  if (!fits(level(lv).cur, key, recno)) ORV_RETURN_IF_ERROR(finishNode(lv));
  Node& n = level(lv).cur;
  const int added = n.isLeaf() ? cdx::storedLength(n.count ? n.key(n.count - 1) : nullptr, key, keyLen_, pad_) : 0;
  append(n, key, recno, child, added);
  return Status::ok();
}

Status BulkLoader::finishNode(std::size_t lv) {
  Level& l = level(lv);
  Node& n = l.cur;
  n.offset = pager_.allocateAtEnd(1);
  n.left = n.right = kNoPage;
  if (l.hasPending) {
    l.pending.right = n.offset;
    n.left = l.pending.offset;
    ORV_RETURN_IF_ERROR(write(l.pending));
  }
  std::swap(l.pending, l.cur);
  l.hasPending = true;
  ++l.finished;
  Node& fresh = l.cur;
  fresh.keyLen = keyLen_;
  fresh.pad = pad_;
  fresh.attr = l.pending.attr;
  fresh.count = 0;
  fresh.keys.clear();
  fresh.recnos.clear();
  fresh.children.clear();
  fresh.stored = 0;
  fresh.maxRecno = 0;
  const Node& done = l.pending;
  // Copy the separator first: level() may grow levels_ and move `done`.
  std::vector<std::uint8_t> last(done.key(done.count - 1), done.key(done.count - 1) + keyLen_);
  const std::uint32_t lastRec = done.recnos[done.count - 1], off = done.offset;
  return addAt(lv + 1, last.data(), lastRec, off);
}

Status BulkLoader::write(const Node& n) {
  cdx::encodeNode(n, pad_, page_);
  return pager_.writeDirect(n.offset, page_, cdx::kPageSize);
}

Result<std::uint32_t> BulkLoader::finish() {
  level(0);
  for (std::size_t lv = 0;; ++lv) {
    Level& l = levels_[lv];
    if (l.finished == 0) {  // the only page of the top level: the root
      Node& root = l.cur;
      root.offset = pager_.allocateAtEnd(1);
      root.attr |= cdx::kAttrRoot;
      root.left = root.right = kNoPage;
      ORV_RETURN_IF_ERROR(write(root));
      return root.offset;
    }
    if (l.cur.count > 0) ORV_RETURN_IF_ERROR(finishNode(lv));
    Level& again = levels_[lv];  // finishNode may have grown levels_
    again.pending.right = kNoPage;
    ORV_RETURN_IF_ERROR(write(again.pending));
  }
}

Status validateTag(const std::string& file, const TagInfo& info) {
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
  BulkLoader loader(pager, info.keyLength, pad);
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

Status buildCdxTag(CdxFile::Impl& f, const TagInfo& info,
                   const std::function<bool(std::string& key, std::uint32_t& recno)>& next) {
  ORV_RETURN_IF_ERROR(validateTag(f.path(), info));
  const std::uint8_t pad = info.type == KeyType::Character ? cdx::kCharPad : cdx::kBinaryPad;
  cdx::KeySorter sorter(info.keyLength, f.sortMemory, cdx::orderFor(pad));
  ORV_RETURN_IF_ERROR(gather(f.path(), info, pad, next, sorter));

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

}  // namespace orv::tables
