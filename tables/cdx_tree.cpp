// Changes to one compact tree of a .cdx: insert (splits, root growth), erase
// (thin pages merged with a neighbour, empty pages released, root shrink).
#include "tables/cdx_tree.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace orv::tables::cdx {

Status checkChild(const Pager& pager, const Node& child, int /*depth*/) {
  if (child.isRoot()) return Status::corruption(pageError(pager.path(), child.offset, "página raíz usada como hija"));
  return Status::ok();
}

// Keeps n.stored equal to the leaf's compressed byte total without a full recount. The new key is
// charged its stored length after its predecessor. The successor, now stored after the new key
// instead of after prev, has its charge replaced. At i == 0, prev is null, so the key is measured
// as the first entry of the page.
void leafInsertAt(Node& n, int i, const std::uint8_t* key, std::uint32_t recno) {
  const int kl = n.keyLen;
  const std::uint8_t* prev = i > 0 ? n.key(i - 1) : nullptr;
  const std::uint8_t* next = i < n.count ? n.key(i) : nullptr;
  int delta = storedLength(prev, key, kl, n.pad);
  if (next) delta += storedLength(key, next, kl, n.pad) - storedLength(prev, next, kl, n.pad);
  n.keys.insert(n.keys.begin() + static_cast<std::ptrdiff_t>(i) * kl, key, key + kl);
  n.recnos.insert(n.recnos.begin() + i, recno);
  ++n.count;
  n.stored += delta;
  // maxRecno only rises here. It feeds leafBytes and leafBitsFor, so a larger record number can
  // widen every entry of the leaf.
  n.maxRecno = std::max(n.maxRecno, recno);
}

// This is the inverse of leafInsertAt. It drops the erased key's stored length. When there is a
// successor, it re-charges that successor against prev, because the successor is no longer stored
// after the erased key.
void leafEraseAt(Node& n, int i) {
  const int kl = n.keyLen;
  const std::uint8_t* prev = i > 0 ? n.key(i - 1) : nullptr;
  const std::uint8_t* cur = n.key(i);
  const std::uint8_t* next = i + 1 < n.count ? n.key(i + 1) : nullptr;
  int delta = -storedLength(prev, cur, kl, n.pad);
  if (next) delta += storedLength(prev, next, kl, n.pad) - storedLength(cur, next, kl, n.pad);
  // Keys are a flat array of keyLen-byte slots, so entry i occupies bytes [i*kl, (i+1)*kl).
  n.keys.erase(n.keys.begin() + static_cast<std::ptrdiff_t>(i) * kl,
               n.keys.begin() + static_cast<std::ptrdiff_t>(i + 1) * kl);
  n.recnos.erase(n.recnos.begin() + i);
  --n.count;
  n.stored += delta;
}

// keys, recnos and children are parallel arrays, so entry i of an interior page is the separator
// (the last key and record number) of child i. Interior pages keep no byte accounting, and
// capacity is counted in entries.
void interiorInsertAt(Node& n, int i, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child) {
  const int kl = n.keyLen;
  n.keys.insert(n.keys.begin() + static_cast<std::ptrdiff_t>(i) * kl, key, key + kl);
  n.recnos.insert(n.recnos.begin() + i, recno);
  n.children.insert(n.children.begin() + i, child);
  ++n.count;
}

void interiorEraseAt(Node& n, int i) {
  const int kl = n.keyLen;
  n.keys.erase(n.keys.begin() + static_cast<std::ptrdiff_t>(i) * kl,
               n.keys.begin() + static_cast<std::ptrdiff_t>(i + 1) * kl);
  n.recnos.erase(n.recnos.begin() + i);
  n.children.erase(n.children.begin() + i);
  --n.count;
}

namespace {

// Moves entries [m, count) of `from` to the end of `to`.
void moveTail(Node& from, int m, Node& to) {
  // With m == 0 the whole of `from` moves, which is how tryMerge joins a right page into its left
  // neighbour.
  const int kl = from.keyLen;
  const int moved = from.count - m;
  to.keys.insert(to.keys.end(), from.keys.begin() + static_cast<std::ptrdiff_t>(m) * kl,
                 from.keys.begin() + static_cast<std::ptrdiff_t>(from.count) * kl);
  to.recnos.insert(to.recnos.end(), from.recnos.begin() + m, from.recnos.begin() + from.count);
  if (!from.isLeaf())
    to.children.insert(to.children.end(), from.children.begin() + m, from.children.begin() + from.count);
  to.count += moved;
  from.keys.resize(static_cast<std::size_t>(m) * kl);
  from.recnos.resize(m);
  if (!from.isLeaf()) from.children.resize(m);
  from.count = m;
  // The entry at the cut is the first one on `to` or follows a different key, so its compressed
  // length changes. Both leaves are recounted rather than patched.
  if (from.isLeaf()) {
    recountLeaf(from, from.pad);
    recountLeaf(to, to.pad);
  }
}

// Entries that stay on the left when a leaf is split: both halves fit when
// possible, as even as possible, except that an entry added at either end
// goes alone to its own page (sequential inserts then leave full pages).
int chooseLeafSplit(const Node& n, int hint) {
  const int kl = n.keyLen;
  // first[i] is the bytes entry i takes when it opens a page. after[i] is the bytes it takes after
  // entry i-1.
  const int bpe = leafBitsFor(kl, n.maxRecno).bytesPerEntry;
  std::vector<int> first(n.count), after(n.count);
  for (int i = 0; i < n.count; ++i) {
    first[i] = bpe + storedLength(nullptr, n.key(i), kl, n.pad);
    after[i] = i ? bpe + storedLength(n.key(i - 1), n.key(i), kl, n.pad) : first[i];
  }
  std::vector<int> prefix(n.count + 1, 0);  // prefix[m] = bytes of entries [0, m) on one page
  for (int i = 0; i < n.count; ++i) prefix[i + 1] = prefix[i] + after[i];
  auto leftBytes = [&](int m) { return prefix[m]; };
  // Entry m opens the right page, so it is charged first[m]. Entries m+1 onward keep their after[]
  // cost. For example, with count 4 and m 2, the left page costs after[0]+after[1] and the right
  // page costs first[2]+after[3].
  auto rightBytes = [&](int m) { return first[m] + prefix[n.count] - prefix[m + 1]; };
  auto fits = [&](int m) { return leftBytes(m) <= kLeafSpace && rightBytes(m) <= kLeafSpace; };
  // hint is the index of the entry just added. An append at the end keeps all but that entry on
  // the left. An insert at index 0 leaves it alone on the left (m 1).
  if (hint == n.count - 1 && fits(n.count - 1)) return n.count - 1;
  if (hint == 0 && fits(1)) return 1;
  int best = -1, bestGap = 0;
  for (int m = 1; m < n.count; ++m) {
    if (!fits(m)) continue;
    int gap = std::abs(leftBytes(m) - rightBytes(m));
    if (best < 0 || gap < bestGap) best = m, bestGap = gap;
  }
  // Any cut that was taken has m >= 1, so best > 0 means some cut fits both pages.
  if (best > 0) return best;
  int m = 1;  // no balanced cut: fill the left page, the right one is cut again
  while (m + 1 < n.count && leftBytes(m + 1) <= kLeafSpace) ++m;
  return m;
}

int chooseInteriorSplit(const Node& n, int hint) {
  const int cap = interiorCapacity(n.keyLen);
  // An entry appended at the end moves alone to the right when the rest fit. Otherwise the page is
  // halved, capped at capacity: with capacity 10 and count 11, 5 entries stay on the left.
  if (hint == n.count - 1 && n.count - 1 <= cap) return n.count - 1;
  return std::min(cap, n.count / 2);
}

}  // namespace

bool TreeWriter::overflows(const Node& n) const {
  // maxRecno is passed because the record-number width changes the bytes per entry. An insert can
  // therefore overflow a page that gained few key bytes.
  if (n.isLeaf()) return leafBytes(n.count, n.stored, n.keyLen, n.maxRecno) > kLeafSpace;
  return n.count > interiorCapacity(n.keyLen);
}

bool TreeWriter::thin(const Node& n) const {
  // Leaves under a third of the page space, or interior pages at a third of capacity or fewer, are
  // merge candidates.
  if (n.isLeaf()) return leafBytes(n.count, n.stored, n.keyLen, n.maxRecno) < kLeafSpace / 3;
  return n.count <= interiorCapacity(n.keyLen) / 3;
}

void TreeWriter::setSeparator(Node& parent, int i, const Node& child, bool* changed) {
  const std::uint8_t* last = child.key(child.count - 1);
  const std::uint32_t rec = child.recnos[child.count - 1];
  // *changed is set only on a real difference. That lets the fix-up loops stop climbing as soon as
  // a parent is untouched.
  if (parent.recnos[i] == rec && std::memcmp(parent.key(i), last, tree_.keyLen) == 0) return;
  std::memcpy(parent.key(i), last, tree_.keyLen);
  parent.recnos[i] = rec;
  *changed = true;
}

Status TreeWriter::findExisting(const std::uint8_t* key, std::uint32_t recno, bool anyRecno, bool* found) {
  *found = false;
  // With anyRecno, PrefixBefore locates the key regardless of record number, which unique trees
  // need. Otherwise ExactBefore locates the exact key and record-number pair.
  if (anyRecno)
    ORV_RETURN_IF_ERROR(descend(pager_, tree_, PrefixBefore{key, tree_.keyLen, false, tree_.order()}, false, &path_));
  else
    ORV_RETURN_IF_ERROR(descend(pager_, tree_, ExactBefore{key, recno, tree_.keyLen, tree_.order()}, false, &path_));
  const PathStep& last = path_.back();
  if (!last.node->isLeaf()) return Status::ok();  // past the end of the tree
  NodeRef leaf = last.node;
  int i = last.index;
  // The search position lies past the last entry of this leaf, so the candidate is the first entry
  // of the right sibling.
  if (i == leaf->count) {  // only when an interior key overstates its child
    if (leaf->right == kNoPage) return Status::ok();
    auto r = pager_.fetch(leaf->right, tree_.keyLen, tree_.pad);
    if (!r) return r.status();
    leaf = *r;
    i = 0;
    if (leaf->count == 0) return Status::ok();
  }
  *found = std::memcmp(leaf->key(i), key, tree_.keyLen) == 0 && (anyRecno || leaf->recnos[i] == recno);
  return Status::ok();
}

Status TreeWriter::insert(const std::uint8_t* key, std::uint32_t recno, bool* added) {
  *added = false;
  // In a unique tree, any entry with the same key blocks the insert, and *added stays false.
  if (tree_.unique) {
    bool exists = false;
    ORV_RETURN_IF_ERROR(findExisting(key, recno, true, &exists));
    if (exists) return Status::ok();
  }
  ORV_RETURN_IF_ERROR(descend(pager_, tree_, ExactBefore{key, recno, tree_.keyLen, tree_.order()}, true, &path_));
  PathStep& step = path_.back();
  if (!step.node->isLeaf())
    return Status::corruption(pageError(pager_.path(), step.node->offset, "página interior sin hijas"));
  Node& leaf = *step.node;
  // An identical key and record-number pair is already present, so the tree is left as is.
  if (step.index < leaf.count && leaf.recnos[step.index] == recno &&
      std::memcmp(leaf.key(step.index), key, tree_.keyLen) == 0)
    return Status::ok();
  leafInsertAt(leaf, step.index, key, recno);
  pager_.markDirty(step.node);
  *added = true;
  // step.index is where the entry went, and it steers the split choice.
  return fixAfterInsert(step.index);
}

// Works upward along path_ from the leaf. At each level it splits an overflowing page, refreshes
// the page's separator in its parent, and inserts one parent entry per new right page right after
// pi. It then moves on with the parent, whose hint is the entry that changed.
Status TreeWriter::fixAfterInsert(int hint) {
  for (int lv = static_cast<int>(path_.size()) - 1; lv >= 0; --lv) {
    NodeRef node = path_[lv].node;
    std::vector<NodeRef> rights;
    if (overflows(*node)) ORV_RETURN_IF_ERROR(split(node, hint, &rights));
    // Only a split root needs a new level. An unsplit root has nothing above it to update.
    if (lv == 0) return rights.empty() ? Status::ok() : growRoot(node, rights);
    NodeRef parentRef = path_[lv - 1].node;
    Node& parent = *parentRef;
    const int pi = path_[lv - 1].index;
    bool changed = false;
    setSeparator(parent, pi, *node, &changed);
    for (std::size_t k = 0; k < rights.size(); ++k) {
      const Node& r = *rights[k];
      // Each new right page is described in the parent by its own last key and record number, in
      // left-to-right order.
      interiorInsertAt(parent, pi + 1 + static_cast<int>(k), r.key(r.count - 1), r.recnos[r.count - 1], r.offset);
      changed = true;
    }
    // When the parent is unchanged, every level above it is unchanged too.
    if (!changed) return Status::ok();
    pager_.markDirty(parentRef);
    hint = rights.empty() ? pi : pi + 1;
  }
  return Status::ok();
}

Status TreeWriter::newRight(const NodeRef& node, NodeRef* right) {
  auto off = pager_.allocate();
  if (!off) return off.status();
  // The new page keeps the leaf or interior attribute but never the root flag. It is spliced
  // between node and node's old right neighbour in the level's doubly linked list.
  NodeRef r = pager_.create(*off, tree_.keyLen, tree_.pad, node->attr & ~kAttrRoot);
  r->left = node->offset;
  r->right = node->right;
  if (node->right != kNoPage) {
    auto sib = pager_.fetch(node->right, tree_.keyLen, tree_.pad);
    if (!sib) return sib.status();
    (*sib)->left = r->offset;
    pager_.markDirty(*sib);
  }
  node->right = r->offset;
  pager_.markDirty(node);
  *right = std::move(r);
  return Status::ok();
}

Status TreeWriter::split(const NodeRef& node, int hint, std::vector<NodeRef>* rights) {
  NodeRef cur = node;
  // One cut may not be enough, because the leaf fallback can leave the right half still too big.
  // The loop keeps cutting the newest right page. guard and count < 2 turn a page that cannot
  // shrink into a corruption error instead of an endless loop.
  for (int guard = 0; overflows(*cur); ++guard) {
    if (cur->count < 2 || guard > 8)
      return Status::corruption(pageError(pager_.path(), cur->offset, "no se puede dividir la página"));
    const int m = cur->isLeaf() ? chooseLeafSplit(*cur, hint) : chooseInteriorSplit(*cur, hint);
    NodeRef right;
    ORV_RETURN_IF_ERROR(newRight(cur, &right));
    moveTail(*cur, m, *right);
    pager_.markDirty(cur);
    pager_.markDirty(right);
    rights->push_back(right);
    // This makes the hint relative to the right page, which holds the entries from m onward.
    hint -= m;
    cur = right;
  }
  return Status::ok();
}

// The new root holds one separator for the old root and one for each right page, in order. The old
// root loses its root flag.
Status TreeWriter::growRoot(const NodeRef& left, const std::vector<NodeRef>& rights) {
  auto off = pager_.allocate();
  if (!off) return off.status();
  NodeRef root = pager_.create(*off, tree_.keyLen, tree_.pad, kAttrRoot);
  left->attr &= ~kAttrRoot;
  pager_.markDirty(left);
  interiorInsertAt(*root, 0, left->key(left->count - 1), left->recnos[left->count - 1], left->offset);
  for (const NodeRef& r : rights)
    interiorInsertAt(*root, root->count, r->key(r->count - 1), r->recnos[r->count - 1], r->offset);
  pager_.markDirty(root);
  tree_.root = root->offset;
  tree_.rootChanged = true;
  // With very long keys, even this handful of separators can exceed interior capacity. The new
  // root is then split and rooted again, recursively.
  if (!overflows(*root)) return Status::ok();
  std::vector<NodeRef> more;  // tiny interior pages (very long keys): cut the new root again
  ORV_RETURN_IF_ERROR(split(root, root->count - 1, &more));
  return growRoot(root, more);
}

Status TreeWriter::erase(const std::uint8_t* key, std::uint32_t recno, bool* removed) {
  *removed = false;
  // Only an exact key and record-number match is removed. Anything else leaves *removed false
  // without error.
  ORV_RETURN_IF_ERROR(descend(pager_, tree_, ExactBefore{key, recno, tree_.keyLen, tree_.order()}, false, &path_));
  PathStep& step = path_.back();
  Node& leaf = *step.node;
  if (!leaf.isLeaf() || step.index >= leaf.count) return Status::ok();
  if (leaf.recnos[step.index] != recno || std::memcmp(leaf.key(step.index), key, tree_.keyLen) != 0)
    return Status::ok();
  leafEraseAt(leaf, step.index);
  pager_.markDirty(step.node);
  *removed = true;
  return fixAfterErase();
}

// Splices the page out of its level's sibling chain by linking its neighbours to each other. The
// caller releases the page.
Status TreeWriter::unlink(const NodeRef& node) {
  if (node->left != kNoPage) {
    auto l = pager_.fetch(node->left, tree_.keyLen, tree_.pad);
    if (!l) return l.status();
    (*l)->right = node->right;
    pager_.markDirty(*l);
  }
  if (node->right != kNoPage) {
    auto r = pager_.fetch(node->right, tree_.keyLen, tree_.pad);
    if (!r) return r.status();
    (*r)->left = node->left;
    pager_.markDirty(*r);
  }
  return Status::ok();
}

// Climbs path_ from the leaf. An emptied page is unlinked, released and removed from its parent,
// and the climb continues because the parent lost an entry. A thin page tries to merge. Otherwise
// only the separator is refreshed, and the climb stops when the parent is unchanged.
Status TreeWriter::fixAfterErase() {
  for (int lv = static_cast<int>(path_.size()) - 1; lv >= 0; --lv) {
    NodeRef node = path_[lv].node;
    if (lv == 0) return shrinkRoot(node);
    NodeRef parentRef = path_[lv - 1].node;
    Node& parent = *parentRef;
    const int pi = path_[lv - 1].index;
    if (node->count == 0) {
      ORV_RETURN_IF_ERROR(unlink(node));
      pager_.release(node->offset);
      interiorEraseAt(parent, pi);
      pager_.markDirty(parentRef);
      continue;
    }
    bool merged = false;
    if (thin(*node)) ORV_RETURN_IF_ERROR(tryMerge(lv, &merged));
    bool changed = merged;
    // After a merge, tryMerge has already rewritten the parent's separators.
    if (!merged) setSeparator(parent, pi, *node, &changed);
    if (!changed) return Status::ok();
    pager_.markDirty(parentRef);
  }
  return Status::ok();
}

Status TreeWriter::tryMerge(int lv, bool* merged) {
  Node& parent = *path_[lv - 1].node;
  const int pi = path_[lv - 1].index;
  NodeRef node = path_[lv].node;
  // The page pairs with its left neighbour when it has one, otherwise with its right neighbour. li
  // is the parent index of the left page of the pair.
  const int li = pi > 0 ? pi - 1 : pi;
  if (li + 1 >= parent.count) return Status::ok();  // an only child
  NodeRef left = node, right = node;
  auto other = pager_.fetch(parent.children[pi > 0 ? pi - 1 : pi + 1], tree_.keyLen, tree_.pad);
  if (!other) return other.status();
  (pi > 0 ? left : right) = *other;
  // Both pages must be of the same kind and must point at each other. Merging across a broken
  // chain would corrupt the level's sibling list.
  if (left->isLeaf() != right->isLeaf() || left->right != right->offset || right->left != left->offset)
    return Status::corruption(pageError(pager_.path(), right->offset, "enlaces entre páginas vecinas inconsistentes"));
  if (left->isLeaf()) {
    const int kl = tree_.keyLen;
    // After merging, the right page's first key no longer opens a page but follows the left page's
    // last key. Its charge is therefore swapped.
    const int joined = left->stored + right->stored - storedLength(nullptr, right->key(0), kl, tree_.pad) +
                       storedLength(left->key(left->count - 1), right->key(0), kl, tree_.pad);
    if (leafBytes(left->count + right->count, joined, kl, std::max(left->maxRecno, right->maxRecno)) > kLeafSpace)
      return Status::ok();
  } else if (left->count + right->count > interiorCapacity(tree_.keyLen)) {
    return Status::ok();
  }
  moveTail(*right, 0, *left);
  left->right = right->right;
  if (right->right != kNoPage) {
    auto sib = pager_.fetch(right->right, tree_.keyLen, tree_.pad);
    if (!sib) return sib.status();
    (*sib)->left = left->offset;
    pager_.markDirty(*sib);
  }
  pager_.release(right->offset);
  pager_.markDirty(left);
  // The right page's entry, at li + 1, goes away. The left page's separator at li becomes the
  // merged last key.
  interiorEraseAt(parent, li + 1);
  bool changed = false;
  setSeparator(parent, li, *left, &changed);
  *merged = true;
  return Status::ok();
}

// Collapses roots that have a single child, one level at a time, so the tree's depth shrinks. The
// child becomes the root, its sibling links are cleared, and the old root page is released.
// kMaxDepth bounds the loop.
Status TreeWriter::shrinkRoot(const NodeRef& root) {
  NodeRef r = root;
  for (int guard = 0; guard < kMaxDepth; ++guard) {
    if (r->isLeaf()) return Status::ok();
    // The page turns in place into an empty root leaf. Its stored bytes and maxRecno are zeroed so
    // the leaf accounting starts clean.
    if (r->count == 0) {  // every child went: an empty root leaf
      r->attr = kAttrRoot | kAttrLeaf;
      r->children.clear();
      r->stored = 0;
      r->maxRecno = 0;
      pager_.markDirty(r);
      return Status::ok();
    }
    if (r->count > 1) return Status::ok();
    auto child = pager_.fetch(r->children[0], tree_.keyLen, tree_.pad);
    if (!child) return child.status();
    NodeRef c = *child;
    c->attr |= kAttrRoot;
    c->left = c->right = kNoPage;
    pager_.markDirty(c);
    pager_.release(r->offset);
    tree_.root = c->offset;
    tree_.rootChanged = true;
    r = c;
  }
  return Status::ok();
}

Status TreeWriter::collectPages(std::vector<std::uint32_t>* pages) {
  // Level by level from the root. Interior pages are read for their
  // children; every leaf lies at the same depth, so once the first page of a
  // level is a leaf the others are taken by their offsets without reading.
  pages->clear();
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::uint32_t> level{tree_.root}, below;
  for (int depth = 0; !level.empty(); ++depth) {
    if (depth >= kMaxDepth) return Status::corruption(pageError(pager_.path(), level.front(), "árbol demasiado profundo (ciclo)"));
    auto first = pager_.fetch(level.front(), tree_.keyLen, tree_.pad);
    if (!first) return first.status();
    const bool leaves = (*first)->isLeaf();
    below.clear();
    for (std::uint32_t off : level) {
      // A page reached twice, or more pages than the file holds, means a cycle in the child links.
      if (!seen.insert(off).second || seen.size() > pager_.pageCount())
        return Status::corruption(pageError(pager_.path(), off, "página alcanzada dos veces (ciclo)"));
      pages->push_back(off);
      if (leaves) continue;
      auto r = pager_.fetch(off, tree_.keyLen, tree_.pad);
      if (!r) return r.status();
      // Every page on a level must match the first page's kind. An interior page found where a
      // leaf was met elsewhere means leaves lie at different depths.
      if ((*r)->isLeaf()) return Status::corruption(pageError(pager_.path(), off, "hojas a distintas profundidades"));
      below.insert(below.end(), (*r)->children.begin(), (*r)->children.end());
    }
    level.swap(below);
  }
  return Status::ok();
}

}  // namespace orv::tables::cdx
