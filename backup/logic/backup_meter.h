// The status line and the two meters of the backup and restore dialogs (the
// current file, and the whole work), as the logic moves them. Dialogs that
// show one meter only show the whole.
#pragma once

#include <cstdint>
#include <string>

namespace orv::backup {

class BackupMeter {
 public:
  virtual ~BackupMeter() = default;
  virtual void setStatus(const std::string& text) = 0;
  virtual void setFile(std::uint64_t done, std::uint64_t total) = 0;
  virtual void setTotal(std::uint64_t done, std::uint64_t total) = 0;
};

// A meter nobody watches.
class SilentMeter final : public BackupMeter {
 public:
  void setStatus(const std::string& text) override { status = text; }
  void setFile(std::uint64_t, std::uint64_t) override {}
  void setTotal(std::uint64_t, std::uint64_t) override {}
  std::string status;
};

}  // namespace orv::backup
