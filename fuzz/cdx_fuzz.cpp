// libFuzzer target for the compound index: a damaged .cdx must give
// statuses, never a crash, a hang or unbounded memory.
//
// Input: the first byte chooses how the rest is read.
//   even: the rest is a whole .cdx file;
//   odd:  the rest is a list of 3-byte patches (offset high, offset low,
//         value) applied to a valid index built here with three tags (one
//         with interior pages, one descending and numeric, one unique), so
//         that mutations reach deep into real pages.
// Each file is opened from memory (memfd), every tag is walked both ways,
// sought, checked, and changed a little.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tables/cdx.h"

using orv::tables::CdxFile;
using orv::tables::KeyType;
using orv::tables::ShareMode;
using orv::tables::TagInfo;

namespace {

struct MemFile {
  int fd = -1;
  explicit MemFile(const std::string& bytes) {
    fd = memfd_create("cdx", 0);
    if (fd >= 0 && !bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      close(fd);
      fd = -1;
    }
  }
  ~MemFile() {
    if (fd >= 0) close(fd);
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
  std::string bytes() const {
    std::string out;
    char buf[4096];
    for (off_t off = 0;; off += sizeof buf) {
      ssize_t n = pread(fd, buf, sizeof buf, off);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

std::string buildBase() {
  MemFile m("");
  auto f = CdxFile::create(m.path(), ShareMode::Exclusive);
  if (!f) return {};
  auto add = [&](TagInfo t, int n, auto key) {
    int i = 0;
    (void)(*f)->addTag(t, [&](std::string& k, std::uint32_t& r) {
      if (i == n) return false;
      k = key(i);
      r = static_cast<std::uint32_t>(++i);
      return true;
    });
  };
  TagInfo a;
  a.name = "CODIGO";
  a.keyExpr = "CODIGO";
  a.forExpr = "!Deleted()";
  a.keyLength = 10;
  add(a, 900, [](int i) { return "C" + std::to_string(i * 7919 % 100000); });
  TagInfo b;
  b.name = "SALDO";
  b.keyExpr = "SALDO";
  b.keyLength = 8;
  b.type = KeyType::Numeric;
  b.descending = true;
  add(b, 120, [](int i) { return orv::tables::encodeNumericKey(i % 40 - 20.5); });
  TagInfo c;
  c.name = "DIASU";
  c.keyExpr = "DIAS";
  c.keyLength = 8;
  c.type = KeyType::Numeric;
  c.unique = true;
  add(c, 60, [](int i) { return orv::tables::encodeNumericKey(i % 4 * 30); });
  f->reset();
  return m.bytes();
}

void exercise(CdxFile& f, const std::string& sample) {
  auto tags = f.tags();
  if (!tags) return;
  const int n = static_cast<int>(std::min<std::size_t>(tags->size(), 8));
  for (int t = 0; t < n; ++t) {
    if ((*tags)[t].keyLength == 8 && t > 0) (void)f.setKeyType(t, KeyType::Numeric);
    auto c = f.cursor(t);
    if (!c) continue;
    int steps = 0;
    for (auto s = c->first(); s && !c->eof() && steps < 5000; s = c->next()) ++steps;
    for (auto s = c->last(); s && !c->bof() && steps < 10000; s = c->prev()) ++steps;
    (void)c->seek(sample.substr(0, 3));
    (void)c->seekLast(sample.substr(0, 1));
    (void)c->gotoEntry("C7919", 2);
    (void)c->next();
    (void)f.checkTag(t, [](std::string_view, std::uint32_t) {});
  }
  if (n == 0) return;
  (void)f.beginWrite();
  for (int i = 0; i < 6; ++i) {
    const std::string key = "K" + sample.substr(i % (sample.size() + 1), 3);
    (void)f.insertKey(i % n, key.substr(0, 8), static_cast<std::uint32_t>(i + 1));
    (void)f.deleteKey(i % n, key.substr(0, 8), static_cast<std::uint32_t>(i));
  }
  (void)f.endWrite();
  if (n > 1) (void)f.dropTag((*tags)[n - 1].name);
  auto c = f.cursor(0);
  if (c) (void)c->first();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static const std::string base = buildBase();
  std::string image;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    image = rest;
  } else {
    image = base;
    for (std::size_t i = 0; i + 2 < rest.size() && !image.empty(); i += 3) {
      const std::size_t off = (static_cast<std::uint8_t>(rest[i]) << 8 | static_cast<std::uint8_t>(rest[i + 1])) *
                              7 % image.size();
      image[off] = rest[i + 2];
    }
  }
  MemFile m(image);
  if (m.fd < 0) return 0;
  auto f = CdxFile::open(m.path(), ShareMode::Shared);
  if (f) exercise(**f, rest.substr(0, 16));
  return 0;
}
