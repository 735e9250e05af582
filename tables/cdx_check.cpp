// Consistency check of one tag for the integrity check: walks the whole tree
// in order under one read scope and verifies what a cursor takes on trust.
//   - every page decodes (attributes, key counts, free space, entry bits,
//     child offsets inside the file and page-aligned, key order in the page);
//   - no page is reached twice (cycles, pages shared by two parents);
//   - only the root carries the root attribute; all leaves are at one depth;
//   - each interior entry equals the last entry of its child;
//   - sibling links chain every level from left to right, ending in -1;
//   - entries strictly ascend by (key, recno), keys strictly for unique tags.
#include <cstring>
#include <map>
#include <unordered_set>

#include "tables/cdx_impl.h"

namespace orv::tables {

namespace {

using cdx::kNoPage;
using cdx::Node;
using cdx::NodeRef;

class TagChecker final {
 public:
  TagChecker(cdx::Pager& pager, const CdxTagState& tag,
             const std::function<void(std::string_view key, std::uint32_t recno)>& visit)
      : pager_(pager), tag_(tag), visit_(visit), keyLen_(tag.tree.keyLen), prevKey_(keyLen_, '\0') {}

  Status run() {
    NodeRef root;
    ORV_RETURN_IF_ERROR(walk(tag_.tree.root, 0, &root));
    if (!root->isRoot()) return fault(root->offset, "la raíz no tiene el atributo de raíz");
    for (auto& [depth, off] : lastAtDepth_) {
      auto r = pager_.fetch(off, keyLen_, tag_.tree.pad);
      if (!r) return r.status();
      if ((*r)->right != kNoPage) return fault(off, "la última página de un nivel tiene vecina derecha");
    }
    return Status::ok();
  }

 private:
  Status fault(std::uint32_t off, const std::string& what) {
    return Status::corruption(cdx::pageError(pager_.path(), off, what + " (etiqueta " + tag_.info.name + ")"));
  }

  // Checks the subtree at `off`; `*out` is its page.
  Status walk(std::uint32_t off, int depth, NodeRef* out) {
    if (depth >= cdx::kMaxDepth) return fault(off, "árbol demasiado profundo");
    if (!seen_.insert(off).second) return fault(off, "página alcanzada dos veces");
    auto r = pager_.fetch(off, keyLen_, tag_.tree.pad);
    if (!r) return r.status();
    NodeRef node = *r;
    *out = node;
    if (depth > 0 && node->isRoot()) return fault(off, "página interior con atributo de raíz");
    ORV_RETURN_IF_ERROR(linkLevel(*node, depth));
    if (node->isLeaf()) return leaf(*node, depth);
    for (int i = 0; i < node->count; ++i) {
      NodeRef child;
      ORV_RETURN_IF_ERROR(walk(node->children[i], depth + 1, &child));
      if (child->count == 0) return fault(child->offset, "página vacía bajo una interior");
      const int last = child->count - 1;
      if (child->recnos[last] != node->recnos[i] || std::memcmp(child->key(last), node->key(i), keyLen_) != 0)
        return fault(off, "la entrada " + std::to_string(i) + " no coincide con la última de su hija");
    }
    return Status::ok();
  }

  // Sibling links: each page points back to the previous one of its level.
  Status linkLevel(const Node& node, int depth) {
    auto it = lastAtDepth_.find(depth);
    const std::uint32_t prev = it == lastAtDepth_.end() ? kNoPage : it->second;
    if (node.left != prev) return fault(node.offset, "enlace izquierdo incorrecto");
    if (prev != kNoPage) {
      auto r = pager_.fetch(prev, keyLen_, tag_.tree.pad);
      if (!r) return r.status();
      if ((*r)->right != node.offset) return fault(prev, "enlace derecho incorrecto");
    }
    lastAtDepth_[depth] = node.offset;
    return Status::ok();
  }

  Status leaf(const Node& node, int depth) {
    if (leafDepth_ < 0) leafDepth_ = depth;
    if (depth != leafDepth_) return fault(node.offset, "hojas a distinta profundidad");
    for (int i = 0; i < node.count; ++i) {
      const std::uint8_t* k = node.key(i);
      const std::uint32_t rec = node.recnos[i];
      if (any_) {
        const int c = cdx::compareKeys(reinterpret_cast<const std::uint8_t*>(prevKey_.data()), k, keyLen_,
                                       tag_.tree.order());
        if (c > 0 || (c == 0 && (tag_.info.unique || prevRec_ >= rec)))
          return fault(node.offset, "entrada " + std::to_string(i) + " fuera de orden o repetida");
      }
      std::memcpy(prevKey_.data(), k, keyLen_);
      prevRec_ = rec;
      any_ = true;
      visit_(std::string_view(reinterpret_cast<const char*>(k), keyLen_), rec);
    }
    return Status::ok();
  }

  cdx::Pager& pager_;
  const CdxTagState& tag_;
  const std::function<void(std::string_view, std::uint32_t)>& visit_;
  int keyLen_;
  std::string prevKey_;
  std::uint32_t prevRec_ = 0;
  bool any_ = false;
  int leafDepth_ = -1;
  std::unordered_set<std::uint32_t> seen_;
  std::map<int, std::uint32_t> lastAtDepth_;
};

}  // namespace

Status checkCdxTag(CdxFile::Impl& f, const CdxTagState& tag,
                   const std::function<void(std::string_view key, std::uint32_t recno)>& visit) {
  return TagChecker(f.pager(), tag, visit).run();
}

}  // namespace orv::tables
