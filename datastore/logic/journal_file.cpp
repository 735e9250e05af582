// Journal files: publication, the holder's lock, scanning a company folder.
#include "datastore/logic/journal_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datastore/logic/durable_file.h"
#include "datastore/logic/paths.h"

namespace orv::datastore {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;

namespace {

// The one byte that every holder and every probe locks; fcntl locks may lie past the end of the
// file, so this byte need not exist.
constexpr off_t kLockByte = 0x7FFFFFFF;

// One OFD lock attempt on the lock byte: 0, or errno.
int lockByte(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockByte;
  fl.l_len = 1;
  // Only EINTR is retried. F_OFD_SETLK does not wait, so a conflicting lock returns EAGAIN or
  // EACCES at once.
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Loops because write may store fewer bytes than asked, and treats a 0 return as a failure. The
// fsync puts the text on disk before the caller renames the draft.
Status writeAllSynced(int fd, const std::string& text, const fs::path& p) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::ioError("no se pudo escribir " + p.string() + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return Status::ioError("no se pudo sincronizar " + p.string());
  return Status::ok();
}

bool hasExtension(const fs::path& p, const char* ext) { return p.extension() == ext; }

// A directory error ends the scan quietly, and what was found so far is kept.
void collect(const fs::path& dir, const char* ext, std::vector<fs::path>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && hasExtension(it->path(), ext)) out.push_back(it->path());
}

// Scans the folder itself and each subfolder one level down that is not a symbolic link, then
// sorts the result so callers see one fixed order.
std::vector<fs::path> filesWith(const fs::path& companyDir, const char* ext) {
  std::vector<fs::path> out;
  collect(companyDir, ext, out);
  std::error_code ec;
  for (fs::directory_iterator it(companyDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) collect(it->path(), ext, out);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Closing the descriptor drops the lock; the file itself stays where it is.
JournalFile::~JournalFile() { release(); }

// The moved-from object gets -1, so its destructor closes nothing.
JournalFile::JournalFile(JournalFile&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

JournalFile& JournalFile::operator=(JournalFile&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

Result<JournalFile> JournalFile::publish(const fs::path& folder, const std::string& text) {
  ORV_RETURN_IF_ERROR(makeFolder(folder));
  // Names carry the process id and a counter. A name is skipped when its .jnl exists or when
  // O_EXCL finds its draft, so no other posting's file is overwritten.
  for (int n = 1; n < 10000; ++n) {
    const std::string stem = "OrvPost-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    const fs::path draft = folder / (stem + ".tmp");
    const fs::path final = folder / (stem + ".jnl");
    if (fs::exists(final)) continue;
    int fd = ::open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Status::ioError("no se pudo crear el diario " + draft.string() + ": " + std::strerror(errno));
    }
    // From here f owns the descriptor, so each continue or error return below closes it through
    // the destructor.
    JournalFile f;
    f.fd_ = fd;
    f.path_ = draft;
    if (lockByte(fd, F_WRLCK) != 0) continue;  // a cleanup took the fresh draft: try another name
    ORV_RETURN_IF_ERROR(writeAllSynced(fd, text, draft));
    // If the draft was removed between the open and the lock, the written text belongs to an
    // unlinked file, so the loop starts over under a new name.
    if (!f.linked()) continue;
    // The .jnl name appears only after the text is synced. The lock stays on the same open
    // description across the rename.
    ORV_RETURN_IF_ERROR(renameDurably(draft, final));
    f.path_ = final;
    return f;
  }
  return Status::ioError("no se pudo crear un diario en " + folder.string());
}

Result<JournalFile> JournalFile::acquire(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Status::notFound(path.string());
    return Status::ioError("no se pudo abrir el diario " + path.string() + ": " + std::strerror(errno));
  }
  int err = lockByte(fd, F_WRLCK);
  if (err != 0) {
    ::close(fd);
    if (err == EAGAIN || err == EACCES) return Status::busy(path.string() + " está en uso");
    return Status::ioError("no se pudo bloquear el diario " + path.string());
  }
  JournalFile f;
  f.fd_ = fd;
  f.path_ = path;
  // Getting the lock on a file that is no longer linked means its owner removed it before letting
  // go, so the posting completed.
  if (!f.linked()) return Status::notFound(path.string());
  return f;
}

// Probes with a read lock on a fresh open description. A conflict means some other description
// holds the write lock. A file that cannot be opened counts as not held.
bool JournalFile::isHeld(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int err = lockByte(fd, F_RDLCK);
  ::close(fd);
  return err == EAGAIN || err == EACCES;
}

bool JournalFile::linked() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

Result<std::string> JournalFile::read() const { return readWhole(path_); }

// Removal comes before release, so anyone who gets the lock afterwards finds the file unlinked.
// The lock is released even when the removal fails.
Status JournalFile::complete() {
  Status st = removeDurably(path_);
  release();
  return st;
}

void JournalFile::release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::vector<fs::path> journalFiles(const fs::path& companyDir) { return filesWith(companyDir, ".jnl"); }

// Only drafts named "OrvPost-..." are touched. acquire reports Busy for a draft a live posting
// still holds, so only drafts nobody holds get removed.
void removeAbandonedDrafts(const fs::path& companyDir) {
  for (const fs::path& draft : filesWith(companyDir, ".tmp")) {
    if (draft.filename().string().rfind("OrvPost-", 0) != 0) continue;
    auto held = JournalFile::acquire(draft);
    if (held) removeDurably(draft);
  }
}

}  // namespace orv::datastore
