// Standard ZIP archives through libzip: writing a backup (deflated entries
// under their relative paths), reading it back to verify it, and reading a
// backup to restore it, entry by entry, with every entry checked.
//
// Writing streams each file through a source of our own that counts the
// bytes (for the meters) and computes their CRC-32, so the verification can
// compare the archive's entries with exactly the bytes that were read from
// the company folder. Memory stays flat whatever the sizes: files are read
// and written in blocks.
//
// Reading refuses what a backup never holds: entries whose name leads
// anywhere but into the one company folder being restored (absolute names,
// drive letters, ".." parts, another folder), symbolic links and other
// special files, encrypted entries, and names repeated (case ignored).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tables/status.h"

struct zip;

namespace orv::backup {

// The deflate level of backups: the fastest. Tables compress well at any
// level: in the benchmark's books level 1 leaves 9.7 % of the bytes and the
// usual level 6 7.3 %, for 1.6 to 1.8 times the time of the backup.
inline constexpr int kDeflateLevel = 1;
// Files are read, copied and compared in blocks of this size.
inline constexpr std::size_t kBlockSize = 64000;

struct ZipInput {
  std::filesystem::path source;
  std::string name;  // the entry name, "/" between folders
};

struct ZipWritten {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

// Progress of one file: its index in the inputs, bytes done, its size.
using FileProgress = std::function<void(std::size_t index, std::uint64_t done, std::uint64_t size)>;

// Writes a new archive (replacing `archive`) with one deflated entry per
// input, in order, and syncs it. The entries with the sizes and CRCs of the
// bytes read; an error names the file that could not be read.
tables::Result<std::vector<ZipWritten>> writeZip(const std::filesystem::path& archive,
                                                 const std::vector<ZipInput>& inputs, const FileProgress& progress,
                                                 int level = kDeflateLevel);

// Reads the archive back: the same number of entries, each with the
// expected name, size and CRC, and every entry decompressing to data of
// that size and CRC. Corruption naming what differs.
tables::Status verifyZip(const std::filesystem::path& archive, const std::vector<ZipWritten>& expected,
                         const FileProgress& progress);

// The CRC-32 of a byte block continuing `crc` (0 to start).
std::uint32_t crc32Of(std::uint32_t crc, const void* data, std::size_t n);

// Whether a file ends with a complete ZIP end record (and its comment)
// whose central directory ends exactly where the record begins: the last
// piece of a split archive has been joined (or the file was never split).
bool zipLooksComplete(const std::filesystem::path& file);

// One entry of an archive being restored.
struct ZipItem {
  std::uint64_t index = 0;
  std::string name;      // as stored
  std::string relative;  // inside the company folder, "/"-separated ("" for the folder itself)
  bool folder = false;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::time_t modified = 0;
};

class ZipReader {
 public:
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Opens an archive read-only with the consistency checks of libzip;
  // Corruption when it is not a complete, sound ZIP archive.
  static tables::Result<ZipReader> open(const std::filesystem::path& archive);

  std::uint64_t count() const;
  std::vector<std::string> names() const;

  // Every entry, checked to lie in `companyFolder` ("EMP00001", case
  // ignored): Invalid naming the first entry refused.
  tables::Result<std::vector<ZipItem>> itemsInside(const std::string& companyFolder) const;

  // Writes one file entry as the new file `target` (never replacing one),
  // checking its size and CRC, keeping its time, synced.
  tables::Status extract(const ZipItem& item, const std::filesystem::path& target,
                         const std::function<void(std::uint64_t done)>& progress) const;

 private:
  friend tables::Status verifyZip(const std::filesystem::path&, const std::vector<ZipWritten>&, const FileProgress&);
  ZipReader() = default;
  zip* za_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace orv::backup
