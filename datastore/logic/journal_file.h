// The journal files of the postings in a company folder: published
// atomically, held by an exclusive open-file-description lock while their
// posting runs (the kernel drops it when the process dies, which is how a
// recovery tells a dead posting from a running one), removed when the
// posting completes.
//
// A posting writes its journal under a temporary name ("*.tmp"), syncs it
// and renames it to "OrvPost-<pid>-<n>.jnl": a ".jnl" file is always
// complete. The owner removes the file before it lets go of the lock, so a
// recovery that obtains the lock and finds the file no longer linked knows
// the posting completed in the meantime.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::datastore {

class JournalFile {
 public:
  JournalFile() = default;
  ~JournalFile();
  JournalFile(JournalFile&& o) noexcept;
  JournalFile& operator=(JournalFile&& o) noexcept;
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Writes `text` as a new journal in `folder`, synced and published, held.
  static tables::Result<JournalFile> publish(const std::filesystem::path& folder, const std::string& text);
  // Takes an existing journal for recovery: Busy while its posting (or
  // another recovery) holds it; NotFound when it is gone.
  static tables::Result<JournalFile> acquire(const std::filesystem::path& path);
  // Whether a journal is held by a running posting (a look only).
  static bool isHeld(const std::filesystem::path& path);

  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  // False when the file was removed after we opened it (its posting completed).
  bool linked() const;
  tables::Result<std::string> read() const;

  // The posting is complete: removes the file (synced), then lets go of the lock.
  tables::Status complete();
  // Lets go of the lock and leaves the file for a later recovery.
  void release();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// The journals (".jnl") of a company folder and of its terminal subfolders.
std::vector<std::filesystem::path> journalFiles(const std::filesystem::path& companyDir);
// Removes temporary journals ("*.tmp") nobody holds: a posting that died
// before its journal was published wrote nothing to the tables.
void removeAbandonedDrafts(const std::filesystem::path& companyDir);

}  // namespace orv::datastore
