// One compact tree of a .cdx (a tag, or the tag directory): searches on
// decoded pages, and the changes that keep it a valid tree (insert with page
// splits and root growth, erase with merges of thin pages and root shrink,
// releasing every page).
//
// Entries are ordered by (key, record number). An interior entry holds the
// last key and record number of its child, so an exact (key, recno) search
// goes straight down, and a prefix search takes the first child whose last
// key is not before the prefix.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tables/cdx_format.h"
#include "tables/cdx_pager.h"
#include "tables/status.h"

namespace orv::tables::cdx {

struct Tree {
  std::uint32_t header = 0;  // header offset (0 for the directory)
  std::uint32_t root = 0;
  int keyLen = 0;
  std::uint8_t pad = kCharPad;
  bool unique = false;
  bool rootChanged = false;
  const std::uint8_t* order() const { return orderFor(pad); }  // set by changes; the owner rewrites the header
};

// Predicates "entry i of the node comes before the target"; each is
// monotone over a sorted node, so the first entry for which it is false is
// found by binary search.
struct ExactBefore {
  const std::uint8_t* key;
  std::uint32_t recno;
  int keyLen;
  const std::uint8_t* order;
  bool operator()(const Node& n, int i) const {
    int c = compareKeys(n.key(i), key, keyLen, order);
    return c < 0 || (c == 0 && n.recnos[i] < recno);
  }
};
struct PrefixBefore {
  const std::uint8_t* key;
  int len;
  bool orEqual;  // false: lower bound of the prefix; true: just past it
  const std::uint8_t* order;
  bool operator()(const Node& n, int i) const {
    int c = compareKeys(n.key(i), key, len, order);
    return c < 0 || (orEqual && c == 0);
  }
};

template <class Before>
int lowerBound(const Node& n, const Before& before) {
  int lo = 0, hi = n.count;
  while (lo < hi) {
    int mid = (lo + hi) >> 1;
    if (before(n, mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

struct PathStep {
  NodeRef node;
  int index = 0;
};

// Checks that a page met on the way down may sit below another one.
Status checkChild(const Pager& pager, const Node& child, int depth);

// Goes down from the root to the first entry not before the target. Every
// interior step takes the first child whose last entry is not before it;
// when none is (the target is past the whole tree) the walk stops there with
// index == count, unless `clampToLast`, which takes the last child (where an
// insert of a new highest entry goes). The last step is a leaf unless the
// walk stopped early. REQUIRES: pager.canRead().
template <class Before>
Status descend(Pager& pager, const Tree& tree, const Before& before, bool clampToLast,
               std::vector<PathStep>* path) {
  path->clear();
  std::uint32_t off = tree.root;
  for (int depth = 0;; ++depth) {
    if (depth >= kMaxDepth)
      return Status::corruption(pageError(pager.path(), off, "árbol demasiado profundo (ciclo)"));
    NodeRef node = pager.cachedFor(off, tree.keyLen, tree.pad);
    if (!node) {
      auto r = pager.fetch(off, tree.keyLen, tree.pad);
      if (!r) return r.status();
      node = std::move(*r);
    }
    if (depth > 0 && node->isRoot()) return checkChild(pager, *node, depth);
    int i = lowerBound(*node, before);
    const bool leaf = node->isLeaf();
    if (!leaf && i == node->count && clampToLast) i = node->count - 1;
    const std::uint32_t next = (!leaf && i < node->count) ? node->children[i] : 0;
    path->push_back({std::move(node), i});
    if (leaf || next == 0) return Status::ok();
    off = next;
  }
}

class TreeWriter final {
 public:
  // `scratch`: a path vector kept by the caller between changes (saves an
  // allocation per change); the writer's own one when null.
  TreeWriter(Pager& pager, Tree& tree, std::vector<PathStep>* scratch = nullptr)
      : pager_(pager), tree_(tree), path_(scratch ? *scratch : own_) {}

  // Adds (key, recno); `*added` false when it was there already or, for a
  // unique tree, when the key was. REQUIRES: pager.writing(); key holds
  // keyLen bytes.
  Status insert(const std::uint8_t* key, std::uint32_t recno, bool* added);
  // Removes (key, recno); `*removed` false when it was not there.
  Status erase(const std::uint8_t* key, std::uint32_t recno, bool* removed);
  // Every page of the tree, each once; Corruption on a cycle. Leaves are
  // listed from the level above them without being read.
  Status collectPages(std::vector<std::uint32_t>* pages);

 private:
  Status findExisting(const std::uint8_t* key, std::uint32_t recno, bool anyRecno, bool* found);
  Status fixAfterInsert(int hint);
  Status fixAfterErase();
  Status split(const NodeRef& node, int hint, std::vector<NodeRef>* rights);
  Status splitLeaf(const NodeRef& node, int hint, std::vector<NodeRef>* rights);
  Status newRight(const NodeRef& node, NodeRef* right);
  Status growRoot(const NodeRef& left, const std::vector<NodeRef>& rights);
  Status shrinkRoot(const NodeRef& root);
  Status unlink(const NodeRef& node);
  Status tryMerge(int level, bool* merged);
  bool overflows(const Node& n) const;
  bool thin(const Node& n) const;
  void setSeparator(Node& parent, int i, const Node& child, bool* changed);

  Pager& pager_;
  Tree& tree_;
  std::vector<PathStep> own_;
  std::vector<PathStep>& path_;
};

// Entry edits on decoded nodes that keep the leaf byte count right.
void leafInsertAt(Node& n, int i, const std::uint8_t* key, std::uint32_t recno);
void leafEraseAt(Node& n, int i);
void interiorInsertAt(Node& n, int i, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child);
void interiorEraseAt(Node& n, int i);

}  // namespace orv::tables::cdx
