// Sequential reading of a table's records in large chunks (index builds,
// pack, copy, the integrity check).
#pragma once

#include <string>
#include <string_view>

#include "tables/dbf_file.h"

namespace orv::tables {

class RecordScanner {
 public:
  // Scans records from..count (1..count by default).
  RecordScanner(const DbfFile& f, std::uint32_t count, std::size_t chunkBytes = 1u << 20, std::uint32_t from = 1)
      : f_(f), count_(count), next_(from), first_(from) {
    std::size_t len = f.header().recordLength;
    per_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, chunkBytes / len));
  }

  // The next record and its number; false at the end or on an error (see status()).
  bool next(std::string_view& rec, std::uint32_t& recno) {
    if (!status_.isOk() || next_ > count_) return false;
    if (next_ >= first_ + loaded_) {
      first_ = next_;
      loaded_ = std::min(per_, count_ - next_ + 1);
      status_ = f_.readRecords(first_, loaded_, buf_);
      if (!status_.isOk()) return false;
    }
    std::size_t len = f_.header().recordLength;
    rec = std::string_view(buf_).substr(static_cast<std::size_t>(next_ - first_) * len, len);
    recno = next_++;
    return true;
  }
  const Status& status() const { return status_; }

 private:
  const DbfFile& f_;
  std::uint32_t count_;
  std::uint32_t per_;
  std::uint32_t next_, first_, loaded_ = 0;
  std::string buf_;
  Status status_;
};

}  // namespace orv::tables
