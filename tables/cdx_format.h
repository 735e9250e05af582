// Byte layout of the compound index (.cdx, FoxPro compact pages): headers,
// interior and leaf pages, in memory and on disk. Nothing here does I/O.
// docs/cdx-format.md describes the same layout with the points settled
// against files written by another xBase engine.
//
// The file is a sequence of 512-byte pages; every pointer is a byte offset.
//   0     1024  directory header (the tag directory is itself a compact tree
//               whose keys are tag names and whose record numbers are the
//               offsets of the tags' headers)
//   ...         each tag: a 1024-byte header, then the pages of its tree
//
// Header (1024 bytes; integers little-endian):
//   0   4  root page offset
//   4   4  free-page list head (directory header only; 0 or -1 when empty);
//          a free page holds the offset of the next free page in bytes 0-3
//   8   4  change counter (directory header; bumped on every committed change)
//   12  2  key length (10 for the directory)
//   14  1  options: 0x01 unique, 0x08 FOR clause, 0x20 compact, 0x40 compound,
//          0x80 directory
//   15  1  signature (1)
//   16  2  header length (1024)         18  2  page length (512)
//   502 2  1 when descending (the tree is stored ascending either way)
//   504 2  FOR expression position in the pool   506 2  its length with NUL
//   508 2  key expression position               510 2  its length with NUL
//   512 512 pool: "KEY\0FOR\0"
//
// Every page starts with:
//   0  2  attributes: 0 interior, 1 root, 2 leaf, 3 root leaf
//   2  2  number of keys
//   4  4  left sibling (-1 when none)     8  4  right sibling (-1 when none)
// Interior page, from byte 12: per entry the full key, then the record number
// and the child offset, both 4 bytes BIG-endian; an entry holds the last
// (highest) key and record number of its child's subtree.
// Leaf page:
//   12 2  free bytes    14 4  record-number mask   18 1  duplicate-count mask
//   19 1  trailing-count mask   20 1  record bits   21 1  duplicate bits
//   22 1  trailing bits   23 1  bytes per entry
//   24..  packed entries, each read little-endian from bytes-per-entry bytes:
//         recno | dup << recBits | trail << (recBits + dupBits)
//   key bytes are stored backwards from byte 511: entry i keeps
//   keyLen - dup - trail bytes (dup: bytes shared with the previous key;
//   trail: pad bytes dropped at the end, blank for character keys and 0 for
//   numeric and date keys). 488 - free = entries * bytesPerEntry + stored.
//
// Key order: numeric and date keys compare as bytes. Character keys are
// stored as plain Windows-1252 bytes but compare through a collation: ASCII
// keeps its byte order, and each accented letter sorts right after its base
// letter (A Á À Â Ä Ã Å B C Ç D E É ... N Ñ O Ó ...), lower case likewise;
// the other engine's files are ordered that way ("ÉCIJA" between "DIAZ" and
// "FERNÁNDEZ"). Equal bytes are equal weights, so equality stays memcmp.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::tables::cdx {

inline constexpr std::uint32_t kPageSize = 512;
inline constexpr std::uint32_t kHeaderSize = 1024;
inline constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;
inline constexpr int kPageHeaderSize = 12;
inline constexpr int kLeafHeaderSize = 24;
inline constexpr int kLeafSpace = 488;      // kPageSize - kLeafHeaderSize
inline constexpr int kInteriorSpace = 500;  // kPageSize - kPageHeaderSize
inline constexpr int kMaxKeyLength = 240;
inline constexpr int kTagNameLength = 10;
inline constexpr int kPoolSize = 512;
inline constexpr int kMaxDepth = 32;  // far beyond any real tree; bounds descents

inline constexpr std::uint16_t kAttrRoot = 1;
inline constexpr std::uint16_t kAttrLeaf = 2;

inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptFor = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptDirectory = 0x80;
inline constexpr std::uint8_t kSignature = 1;

inline constexpr std::uint8_t kCharPad = 0x20;
inline constexpr std::uint8_t kBinaryPad = 0x00;

// Weight of each byte (a permutation of 0..255) for the two key orders.
const std::uint8_t* binaryOrder();
const std::uint8_t* characterOrder();
inline const std::uint8_t* orderFor(std::uint8_t pad) { return pad == kCharPad ? characterOrder() : binaryOrder(); }
// <0, 0, >0 as a sorts before, with, after b on n bytes.
inline int compareKeys(const std::uint8_t* a, const std::uint8_t* b, int n, const std::uint8_t* order) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {  // find the first differing byte a word at a time
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      const int k = (std::endian::native == std::endian::little ? std::countr_zero(x ^ y) : std::countl_zero(x ^ y)) >> 3;
      return static_cast<int>(order[a[i + k]]) - static_cast<int>(order[b[i + k]]);
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(order[a[i]]) - static_cast<int>(order[b[i]]);
  return 0;
}

// Places inside the file, for corruption messages.
std::string pageError(const std::string& file, std::uint32_t page, const std::string& what);

struct Header {
  std::uint32_t root = 0;
  std::uint32_t freeList = 0;
  std::uint32_t counter = 0;
  int keyLength = 0;
  std::uint8_t options = 0;
  bool descending = false;
  std::string keyExpr;
  std::string forExpr;
};

// `page` holds kHeaderSize bytes read at offset `at` of `file`.
Status decodeHeader(const std::uint8_t* page, const std::string& file, std::uint32_t at, Header* out);
// Writes all kHeaderSize bytes. REQUIRES: the expressions fit the pool.
void encodeHeader(const Header& h, std::uint8_t* page);
bool expressionsFit(const std::string& keyExpr, const std::string& forExpr);

// A page decoded: full keys side by side, so searches compare in place.
struct Node {
  std::uint32_t offset = 0;
  std::uint16_t attr = 0;
  std::uint32_t left = kNoPage;
  std::uint32_t right = kNoPage;
  int keyLen = 0;
  std::uint8_t pad = kCharPad;
  int count = 0;
  std::vector<std::uint8_t> keys;       // count * keyLen bytes
  std::vector<std::uint32_t> recnos;    // count
  std::vector<std::uint32_t> children;  // interior pages: count
  // Leaf pages: sum of the stored key lengths, and an upper bound of the
  // record numbers (decides the bytes per entry).
  int stored = 0;
  std::uint32_t maxRecno = 0;
  bool dirty = false;
  bool referenced = false;  // page cache: used since the last sweep

  bool isLeaf() const { return (attr & kAttrLeaf) != 0; }
  bool isRoot() const { return (attr & kAttrRoot) != 0; }
  const std::uint8_t* key(int i) const { return keys.data() + static_cast<std::size_t>(i) * keyLen; }
  std::uint8_t* key(int i) { return keys.data() + static_cast<std::size_t>(i) * keyLen; }
  // What the page holds in memory, with the allocator's and the cache's
  // bookkeeping (about 128 bytes).
  std::size_t memoryBytes() const {
    return sizeof(Node) + 128 + keys.capacity() + 4 * (recnos.capacity() + children.capacity());
  }
};

struct LeafBits {
  int recBits = 0;
  int dupBits = 0;
  int trailBits = 0;
  int bytesPerEntry = 0;
};
LeafBits leafBitsFor(int keyLen, std::uint32_t maxRecno);
int interiorCapacity(int keyLen);

// Bytes a leaf keeps for `key` after `prev` (nullptr for the first entry).
int storedLength(const std::uint8_t* prev, const std::uint8_t* key, int keyLen, std::uint8_t pad);
// Bytes a leaf with `count` entries and `stored` key bytes needs.
inline int leafBytes(int count, int stored, int keyLen, std::uint32_t maxRecno) {
  return count * leafBitsFor(keyLen, maxRecno).bytesPerEntry + stored;
}
// Recomputes node.stored and node.maxRecno from the entries.
void recountLeaf(Node& node, std::uint8_t pad);

// Decodes and checks one page: attributes, key count against the page,
// free space, entry bits, child offsets (page-aligned, past the directory
// header, inside `fileSize`), key order. Corruption names the page.
Status decodeNode(const std::uint8_t* page, int keyLen, std::uint8_t pad, const std::string& file,
                  std::uint32_t at, std::uint64_t fileSize, Node* out);
// REQUIRES: the node fits its page (leafBytes <= kLeafSpace, or count <=
// interiorCapacity).
void encodeNode(const Node& node, std::uint8_t pad, std::uint8_t* page);

inline std::uint32_t getLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t getLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t getBe32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void putLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
inline void putLe16(std::uint8_t* p, std::uint16_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = (v >> 24) & 0xFF; p[1] = (v >> 16) & 0xFF; p[2] = (v >> 8) & 0xFF; p[3] = v & 0xFF;
}

}  // namespace orv::tables::cdx
