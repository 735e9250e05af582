// Reading and writing memo blocks (.fpt), reading dBase III memos (.dbt).
#include "tables/memo_file.h"

#include <cstring>

namespace orv::tables {

namespace {

std::uint32_t be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void putBe32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

constexpr std::uint32_t kMaxMemoBytes = 256u << 20;  // a longer length is taken as damage
constexpr std::uint32_t kMaxDbtBytes = 4u << 20;     // a dBase III memo with no end mark this long is damage

// Holds the memo allocation lock for a scope.
class AllocLock {
 public:
  explicit AllocLock(File& f) : f_(f) { st_ = f_.lock(kLockBase, 1, true); }
  ~AllocLock() {
    if (st_.isOk()) f_.unlock(kLockBase, 1);
  }
  const Status& status() const { return st_; }

 private:
  File& f_;
  Status st_;
};

}  // namespace

Result<std::unique_ptr<MemoFile>> MemoFile::open(const std::string& path, MemoKind kind, bool write,
                                                 ShareMode share) {
  auto f = File::open(path, write, share);
  if (!f) return f.status();
  std::unique_ptr<MemoFile> m(new MemoFile(std::move(*f), kind));
  ORV_RETURN_IF_ERROR(m->readHeader());
  return m;
}

Result<std::unique_ptr<MemoFile>> MemoFile::create(const std::string& path, std::uint16_t blockSize) {
  auto f = File::replace(path);
  if (!f) return f.status();
  std::unique_ptr<MemoFile> m(new MemoFile(std::move(*f), MemoKind::Fpt));
  m->blockSize_ = blockSize;
  ORV_RETURN_IF_ERROR(m->clear());
  return m;
}

Status MemoFile::readHeader() {
  unsigned char h[8];
  std::size_t got = 0;
  ORV_RETURN_IF_ERROR(file_.readAt(0, h, sizeof h, &got));
  if (got < sizeof h) return Status::corruption(path() + ": archivo de memos demasiado corto (sin encabezado)");
  if (kind_ == MemoKind::Dbt) {
    blockSize_ = 512;
    return Status::ok();
  }
  blockSize_ = static_cast<std::uint32_t>(h[6]) << 8 | h[7];
  if (blockSize_ == 0) return Status::corruption(path() + ": tamaño de bloque de memo 0 en el encabezado");
  return Status::ok();
}

Status MemoFile::clear() {
  ORV_RETURN_IF_ERROR(file_.truncate(0));
  std::string h(kFptHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  putBe32(p, static_cast<std::uint32_t>((kFptHeaderSize + blockSize_ - 1) / blockSize_));
  p[6] = static_cast<unsigned char>(blockSize_ >> 8);
  p[7] = static_cast<unsigned char>(blockSize_ & 0xFF);
  return file_.writeAt(0, h.data(), h.size());
}

Result<std::uint32_t> MemoFile::nextFree() const {
  unsigned char b[4];
  ORV_RETURN_IF_ERROR(file_.readExact(0, b, 4));
  if (kind_ == MemoKind::Dbt) return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  return be32(b);
}

Result<std::string> MemoFile::read(std::uint32_t block) const {
  if (block == 0) return std::string();
  if (kind_ == MemoKind::Dbt) return readDbt(block);
  auto size = file_.size();
  if (!size) return size.status();
  std::uint64_t off = static_cast<std::uint64_t>(block) * blockSize_;
  std::string where = path() + ": memo en el bloque " + std::to_string(block);
  if (off < kFptHeaderSize) return Status::corruption(where + " apunta dentro del encabezado");
  if (off + 8 > *size) return Status::corruption(where + " apunta más allá del final del archivo");
  unsigned char bh[8];
  ORV_RETURN_IF_ERROR(file_.readExact(off, bh, 8));
  std::uint32_t len = be32(bh + 4);
  if (len > kMaxMemoBytes || off + 8 + len > *size)
    return Status::corruption(where + " declara " + std::to_string(len) + " bytes, más de los que contiene el archivo");
  std::string data(len, '\0');
  if (len) ORV_RETURN_IF_ERROR(file_.readExact(off + 8, data.data(), len));
  return data;
}

Result<std::string> MemoFile::readDbt(std::uint32_t block) const {
  auto size = file_.size();
  if (!size) return size.status();
  std::uint64_t off = static_cast<std::uint64_t>(block) * 512;
  if (off >= *size) return Status::corruption(path() + ": memo en el bloque " + std::to_string(block) +
                                              " apunta más allá del final del archivo");
  std::string out;
  char buf[512];
  while (off < *size) {
    if (out.size() >= kMaxDbtBytes)
      return Status::corruption(path() + ": memo en el bloque " + std::to_string(block) + " sin marca de fin");
    std::size_t got = 0;
    ORV_RETURN_IF_ERROR(file_.readAt(off, buf, sizeof buf, &got));
    const void* end = std::memchr(buf, 0x1A, got);
    if (end) {
      out.append(buf, static_cast<const char*>(end) - buf);
      return out;
    }
    out.append(buf, got);
    off += got;
    if (got == 0) break;
  }
  return out;
}

Status MemoFile::writeBlock(std::uint32_t block, std::string_view data) {
  std::string buf(8 + data.size(), '\0');
  auto* p = reinterpret_cast<unsigned char*>(buf.data());
  putBe32(p, 1);
  putBe32(p + 4, static_cast<std::uint32_t>(data.size()));
  std::memcpy(buf.data() + 8, data.data(), data.size());
  // Pad to the block boundary so the file always ends on one.
  std::size_t padded = static_cast<std::size_t>(blocksFor(data.size()) * blockSize_);
  buf.resize(padded, '\0');
  return file_.writeAt(static_cast<std::uint64_t>(block) * blockSize_, buf.data(), buf.size());
}

Result<std::uint32_t> MemoFile::append(std::string_view data) {
  AllocLock lock(file_);
  ORV_RETURN_IF_ERROR(lock.status());
  auto next = nextFree();
  if (!next) return next.status();
  std::uint32_t first = std::max<std::uint32_t>(*next, static_cast<std::uint32_t>((kFptHeaderSize + blockSize_ - 1) / blockSize_));
  std::uint64_t after = first + blocksFor(data.size());
  if (after > 0xFFFFFFFFull || after * blockSize_ >= kLockBase)
    return Status::invalid(path() + ": el archivo de memos llegó a su tamaño máximo");
  ORV_RETURN_IF_ERROR(writeBlock(first, data));
  unsigned char b[4];
  putBe32(b, static_cast<std::uint32_t>(after));
  ORV_RETURN_IF_ERROR(file_.writeAt(0, b, 4));
  return first;
}

Result<std::uint32_t> MemoFile::write(std::uint32_t oldBlock, std::string_view data) {
  if (kind_ != MemoKind::Fpt) return Status::unsupported(path() + ": sólo se escriben memos .fpt");
  if (data.size() > kMaxMemoBytes) return Status::invalid(path() + ": memo demasiado largo");
  if (data.empty()) return 0u;
  if (oldBlock != 0) {
    auto size = file_.size();
    if (!size) return size.status();
    std::uint64_t off = static_cast<std::uint64_t>(oldBlock) * blockSize_;
    unsigned char bh[8];
    if (off >= kFptHeaderSize && off + 8 <= *size && file_.readExact(off, bh, 8).isOk()) {
      std::uint32_t oldLen = be32(bh + 4);
      if (oldLen <= kMaxMemoBytes && blocksFor(data.size()) <= blocksFor(oldLen)) {
        ORV_RETURN_IF_ERROR(writeBlock(oldBlock, data));
        return oldBlock;
      }
    }
  }
  return append(data);
}

}  // namespace orv::tables
