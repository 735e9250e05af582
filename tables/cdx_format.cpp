// Encoding and decoding of .cdx headers and pages (layout in cdx_format.h).
#include "tables/cdx_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orv::tables::cdx {

namespace {

struct Orders {
  std::uint8_t binary[256];
  std::uint8_t character[256];
  Orders() {
    for (int b = 0; b < 256; ++b) binary[b] = static_cast<std::uint8_t>(b);
    // Bytes in ascending character order: ASCII order, with the Windows-1252
    // accented letters placed after their base letter.
    static const char* const kUpper = "A\xC1\xC0\xC2\xC4\xC3\xC5" "BC\xC7" "DE\xC9\xC8\xCA\xCB" "FGHI\xCD\xCC\xCE\xCF"
                                      "JKLMN\xD1" "O\xD3\xD2\xD4\xD6\xD5" "PQRSTU\xDA\xD9\xDB\xDC" "VWXY\xDD" "Z";
    static const char* const kLower = "a\xE1\xE0\xE2\xE4\xE3\xE5" "bc\xE7" "de\xE9\xE8\xEA\xEB" "fghi\xED\xEC\xEE\xEF"
                                      "jklmn\xF1" "o\xF3\xF2\xF4\xF6\xF5" "pqrstu\xFA\xF9\xFB\xFC" "vwxy\xFD\xFF" "z";
    bool placed[256] = {};
    int next = 0;
    auto put = [&](int b) {
      if (!placed[b]) character[b] = static_cast<std::uint8_t>(next++), placed[b] = true;
    };
    for (int b = 0; b < 'A'; ++b) put(b);
    for (const char* p = kUpper; *p; ++p) put(static_cast<std::uint8_t>(*p));
    for (int b = 'Z' + 1; b < 'a'; ++b) put(b);
    for (const char* p = kLower; *p; ++p) put(static_cast<std::uint8_t>(*p));
    for (int b = 'z' + 1; b < 256; ++b) put(b);
  }
};

const Orders& orders() {
  static const Orders o;
  return o;
}

}  // namespace

const std::uint8_t* binaryOrder() { return orders().binary; }
const std::uint8_t* characterOrder() { return orders().character; }

std::string pageError(const std::string& file, std::uint32_t page, const std::string& what) {
  return file + ": página del índice en la posición " + std::to_string(page) + ": " + what;
}

namespace {

// Reads an expression of the pool: `len` bytes at `pos`, up to the first NUL.
bool poolText(const std::uint8_t* pool, int pos, int len, std::string* out) {
  if (len == 0) {
    out->clear();
    return true;
  }
  if (pos < 0 || len < 0 || pos + len > kPoolSize) return false;
  const auto* begin = reinterpret_cast<const char*>(pool + pos);
  const void* nul = std::memchr(begin, 0, static_cast<std::size_t>(len));
  out->assign(begin, nul ? static_cast<const char*>(nul) - begin : len);
  return true;
}

std::uint32_t lowMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1); }

bool validChild(std::uint32_t child, std::uint32_t self, std::uint64_t fileSize) {
  return child % kPageSize == 0 && child >= kHeaderSize && child != self &&
         static_cast<std::uint64_t>(child) + kPageSize <= fileSize;
}

Status decodeLeaf(const std::uint8_t* p, int keyLen, std::uint8_t pad, const std::string& file, Node* out) {
  const std::uint32_t at = out->offset;
  const int n = out->count;
  const int freeBytes = getLe16(p + 12);
  const std::uint32_t recMask = getLe32(p + 14);
  const std::uint32_t dupMask = p[18], trailMask = p[19];
  const int rb = p[20], db = p[21], tb = p[22], bpe = p[23];
  if (bpe < 1 || bpe > 8 || rb < 1 || rb > 32 || db > 8 || tb > 8 || rb + db + tb > bpe * 8)
    return Status::corruption(pageError(file, at, "bits de entrada inválidos"));
  if (n * bpe > kLeafSpace) return Status::corruption(pageError(file, at, "más claves de las que caben"));
  out->keys.resize(static_cast<std::size_t>(n) * keyLen);
  out->recnos.resize(n);
  out->children.clear();
  const std::uint64_t recAnd = recMask & lowMask(rb);
  const int entriesEnd = kLeafHeaderSize + n * bpe;
  int keyPos = static_cast<int>(kPageSize);
  int stored = 0;
  std::uint32_t maxRec = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = p + kLeafHeaderSize + i * bpe;
    std::uint64_t v = 0;
    for (int b = bpe - 1; b >= 0; --b) v = (v << 8) | e[b];
    const auto rec = static_cast<std::uint32_t>(v & recAnd);
    const int dup = static_cast<int>((v >> rb) & dupMask);
    const int trail = static_cast<int>((v >> (rb + db)) & trailMask);
    if (dup + trail > keyLen || (i == 0 && dup > 0))
      return Status::corruption(pageError(file, at, "entrada " + std::to_string(i) + " con cuentas inválidas"));
    const int len = keyLen - dup - trail;
    keyPos -= len;
    if (keyPos < entriesEnd)
      return Status::corruption(pageError(file, at, "las claves invaden las entradas"));
    std::uint8_t* dst = out->key(i);
    if (dup > 0) std::memcpy(dst, dst - keyLen, dup);
    std::memcpy(dst + dup, p + keyPos, len);
    std::memset(dst + dup + len, pad, trail);
    if (i > 0 && compareKeys(dst - keyLen, dst, keyLen, orderFor(pad)) > 0)
      return Status::corruption(pageError(file, at, "claves fuera de orden"));
    out->recnos[i] = rec;
    stored += len;
    maxRec = std::max(maxRec, rec);
  }
  if (freeBytes != kLeafSpace - n * bpe - stored)
    return Status::corruption(pageError(file, at, "espacio libre inconsistente"));
  out->stored = stored;
  out->maxRecno = maxRec;
  return Status::ok();
}

Status decodeInterior(const std::uint8_t* p, int keyLen, std::uint8_t pad, const std::string& file,
                      std::uint64_t fileSize, Node* out) {
  const std::uint32_t at = out->offset;
  const int n = out->count;
  if (n < 1 || n > interiorCapacity(keyLen))
    return Status::corruption(pageError(file, at, "número de claves inválido (" + std::to_string(n) + ")"));
  out->keys.resize(static_cast<std::size_t>(n) * keyLen);
  out->recnos.resize(n);
  out->children.resize(n);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = p + kPageHeaderSize + i * (keyLen + 8);
    std::memcpy(out->key(i), e, keyLen);
    out->recnos[i] = getBe32(e + keyLen);
    out->children[i] = getBe32(e + keyLen + 4);
    if (!validChild(out->children[i], at, fileSize))
      return Status::corruption(pageError(file, at, "puntero a página inválido (" +
                                                        std::to_string(out->children[i]) + ")"));
    if (i > 0 && compareKeys(out->key(i - 1), out->key(i), keyLen, orderFor(pad)) > 0)
      return Status::corruption(pageError(file, at, "claves fuera de orden"));
  }
  out->stored = 0;
  out->maxRecno = 0;
  return Status::ok();
}

}  // namespace

Status decodeHeader(const std::uint8_t* page, const std::string& file, std::uint32_t at, Header* out) {
  out->root = getLe32(page);
  out->freeList = getLe32(page + 4);
  out->counter = getLe32(page + 8);
  out->keyLength = getLe16(page + 12);
  out->options = page[14];
  out->descending = getLe16(page + 502) != 0;
  if (out->keyLength < 1 || out->keyLength > kMaxKeyLength)
    return Status::corruption(pageError(file, at, "longitud de clave inválida (" + std::to_string(out->keyLength) + ")"));
  if (out->root % kPageSize != 0 || out->root < kHeaderSize)
    return Status::corruption(pageError(file, at, "raíz inválida (" + std::to_string(out->root) + ")"));
  const std::uint8_t* pool = page + kPoolSize;
  if (!poolText(pool, getLe16(page + 504), getLe16(page + 506), &out->forExpr) ||
      !poolText(pool, getLe16(page + 508), getLe16(page + 510), &out->keyExpr))
    return Status::corruption(pageError(file, at, "expresiones fuera del encabezado"));
  return Status::ok();
}

bool expressionsFit(const std::string& keyExpr, const std::string& forExpr) {
  return keyExpr.size() + forExpr.size() + 2 <= static_cast<std::size_t>(kPoolSize) &&
         keyExpr.find('\0') == std::string::npos && forExpr.find('\0') == std::string::npos;
}

void encodeHeader(const Header& h, std::uint8_t* page) {
  std::memset(page, 0, kHeaderSize);
  putLe32(page, h.root);
  putLe32(page + 4, h.freeList);
  putLe32(page + 8, h.counter);
  putLe16(page + 12, static_cast<std::uint16_t>(h.keyLength));
  page[14] = h.options;
  page[15] = kSignature;
  putLe16(page + 16, kHeaderSize);
  putLe16(page + 18, kPageSize);
  putLe16(page + 502, h.descending ? 1 : 0);
  const auto keyLen = static_cast<std::uint16_t>(h.keyExpr.size() + 1);
  const auto forLen = static_cast<std::uint16_t>(h.forExpr.size() + 1);
  putLe16(page + 504, keyLen);  // FOR follows the key expression
  putLe16(page + 506, forLen);
  putLe16(page + 508, 0);
  putLe16(page + 510, keyLen);
  std::memcpy(page + kPoolSize, h.keyExpr.data(), h.keyExpr.size());
  std::memcpy(page + kPoolSize + keyLen, h.forExpr.data(), h.forExpr.size());
}

LeafBits leafBitsFor(int keyLen, std::uint32_t maxRecno) {
  LeafBits b;
  b.dupBits = b.trailBits = std::bit_width(static_cast<unsigned>(keyLen));
  const int recNeed = std::max(1, static_cast<int>(std::bit_width(maxRecno)));
  b.bytesPerEntry = std::max(3, (recNeed + 2 * b.dupBits + 7) / 8);
  b.recBits = b.bytesPerEntry * 8 - 2 * b.dupBits;
  if (b.recBits > 32) {  // give the spare bits to the counts
    b.recBits = 32;
    const int rest = b.bytesPerEntry * 8 - 32;
    b.dupBits = rest / 2;
    b.trailBits = rest - b.dupBits;
  }
  return b;
}

int interiorCapacity(int keyLen) { return kInteriorSpace / (keyLen + 8); }

namespace {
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
}  // namespace

int storedLength(const std::uint8_t* prev, const std::uint8_t* key, int keyLen, std::uint8_t pad) {
  int trail = 0;
  while (trail < keyLen && key[keyLen - 1 - trail] == pad) ++trail;
  const int dup = prev ? commonPrefix(prev, key, keyLen - trail) : 0;
  return keyLen - dup - trail;
}

void recountLeaf(Node& node, std::uint8_t pad) {
  int stored = 0;
  std::uint32_t maxRec = 0;
  for (int i = 0; i < node.count; ++i) {
    stored += storedLength(i ? node.key(i - 1) : nullptr, node.key(i), node.keyLen, pad);
    maxRec = std::max(maxRec, node.recnos[i]);
  }
  node.stored = stored;
  node.maxRecno = maxRec;
}

Status decodeNode(const std::uint8_t* page, int keyLen, std::uint8_t pad, const std::string& file,
                  std::uint32_t at, std::uint64_t fileSize, Node* out) {
  out->offset = at;
  out->keyLen = keyLen;
  out->pad = pad;
  out->attr = getLe16(page);
  out->count = getLe16(page + 2);
  out->left = getLe32(page + 4);
  out->right = getLe32(page + 8);
  out->dirty = false;
  if (out->attr > (kAttrRoot | kAttrLeaf))
    return Status::corruption(pageError(file, at, "atributo de página inválido (" + std::to_string(out->attr) + ")"));
  for (std::uint32_t link : {out->left, out->right})
    if (link != kNoPage && !validChild(link, at, fileSize))
      return Status::corruption(pageError(file, at, "enlace a página vecina inválido (" + std::to_string(link) + ")"));
  if (out->isLeaf()) return decodeLeaf(page, keyLen, pad, file, out);
  return decodeInterior(page, keyLen, pad, file, fileSize, out);
}

namespace {

void encodeLeaf(const Node& node, std::uint8_t pad, std::uint8_t* page) {
  std::uint32_t maxRec = 0;
  for (int i = 0; i < node.count; ++i) maxRec = std::max(maxRec, node.recnos[i]);
  const LeafBits b = leafBitsFor(node.keyLen, maxRec);
  putLe32(page + 14, lowMask(b.recBits));
  page[18] = static_cast<std::uint8_t>(lowMask(b.dupBits));
  page[19] = static_cast<std::uint8_t>(lowMask(b.trailBits));
  page[20] = static_cast<std::uint8_t>(b.recBits);
  page[21] = static_cast<std::uint8_t>(b.dupBits);
  page[22] = static_cast<std::uint8_t>(b.trailBits);
  page[23] = static_cast<std::uint8_t>(b.bytesPerEntry);
  const int keyLen = node.keyLen;
  int keyPos = static_cast<int>(kPageSize);
  for (int i = 0; i < node.count; ++i) {
    const std::uint8_t* key = node.key(i);
    int trail = 0;
    while (trail < keyLen && key[keyLen - 1 - trail] == pad) ++trail;
    int dup = 0;
    if (i > 0) {
      const std::uint8_t* prev = node.key(i - 1);
      while (dup < keyLen - trail && prev[dup] == key[dup]) ++dup;
    }
    const int len = keyLen - dup - trail;
    std::uint64_t v = node.recnos[i] | (static_cast<std::uint64_t>(dup) << b.recBits) |
                      (static_cast<std::uint64_t>(trail) << (b.recBits + b.dupBits));
    std::uint8_t* e = page + kLeafHeaderSize + i * b.bytesPerEntry;
    for (int k = 0; k < b.bytesPerEntry; ++k, v >>= 8) e[k] = static_cast<std::uint8_t>(v & 0xFF);
    keyPos -= len;
    std::memcpy(page + keyPos, key + dup, len);
  }
  putLe16(page + 12, static_cast<std::uint16_t>(keyPos - (kLeafHeaderSize + node.count * b.bytesPerEntry)));
}

void encodeInterior(const Node& node, std::uint8_t* page) {
  for (int i = 0; i < node.count; ++i) {
    std::uint8_t* e = page + kPageHeaderSize + i * (node.keyLen + 8);
    std::memcpy(e, node.key(i), node.keyLen);
    putBe32(e + node.keyLen, node.recnos[i]);
    putBe32(e + node.keyLen + 4, node.children[i]);
  }
}

}  // namespace

void encodeNode(const Node& node, std::uint8_t pad, std::uint8_t* page) {
  std::memset(page, 0, kPageSize);
  putLe16(page, node.attr);
  putLe16(page + 2, static_cast<std::uint16_t>(node.count));
  putLe32(page + 4, node.left);
  putLe32(page + 8, node.right);
  if (node.isLeaf())
    encodeLeaf(node, pad, page);
  else
    encodeInterior(node, page);
}

}  // namespace orv::tables::cdx
