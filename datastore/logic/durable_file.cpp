// Synced writes, renames and removals of small files.
#include "datastore/logic/durable_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "datastore/logic/paths.h"

namespace orv::datastore {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;

namespace {

// Reads errno when called, so it must come straight after the failing system call.
Status osError(const char* what, const fs::path& p) {
  return Status::ioError(std::string(what) + " " + p.string() + ": " + std::strerror(errno));
}

Status writeAll(int fd, std::string_view content, const fs::path& p) {
  std::size_t done = 0;
  // Loops because write may store fewer bytes than asked. EINTR is retried, and a zero return is
  // treated as failure so the loop cannot spin. The fsync runs only after every byte is written.
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return osError("no se pudo escribir", p);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return osError("no se pudo sincronizar", p);
  return Status::ok();
}

Status writeWith(const fs::path& path, std::string_view content, int flags) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  // ENOENT becomes NotFound only when O_CREAT is absent, i.e. when appending to a missing file.
  if (fd < 0) return errno == ENOENT && !(flags & O_CREAT) ? Status::notFound(path.string())
                                                             : osError("no se pudo abrir", path);
  Status st = writeAll(fd, content, path);
  ::close(fd);
  return st;
}

}  // namespace

Status writeDurably(const fs::path& path, std::string_view content) {
  ORV_RETURN_IF_ERROR(writeWith(path, content, O_CREAT | O_TRUNC));
  // Syncing the folder makes a newly created directory entry durable as well.
  return syncFolder(path.parent_path());
}

Status appendDurably(const fs::path& path, std::string_view content) {
  // Does not create the file and does not sync the folder, since the entry already exists.
  return writeWith(path, content, O_APPEND);
}

Result<std::string> readWhole(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Status::notFound(path.string()) : osError("no se pudo abrir", path);
  std::string out;
  char buf[8192];
  // Reads 8 KiB chunks until read returns 0, retrying EINTR.
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return osError("no se pudo leer", path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Status renameDurably(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return osError("no se pudo renombrar", from);
  // The target folder is synced first, and the source folder too when the file moved between
  // folders.
  ORV_RETURN_IF_ERROR(syncFolder(to.parent_path()));
  if (from.parent_path() != to.parent_path()) return syncFolder(from.parent_path());
  return Status::ok();
}

Status removeDurably(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) {
    // A missing file counts as success, and no folder sync is made then.
    if (errno == ENOENT) return Status::ok();
    return osError("no se pudo borrar", path);
  }
  return syncFolder(path.parent_path());
}

}  // namespace orv::datastore

namespace orv::datastore {

tables::Status syncFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tables::Status::ioError("no se pudo abrir " + path.string());
  int r = ::fsync(fd);
  ::close(fd);
  return r == 0 ? tables::Status::ok() : tables::Status::ioError("no se pudo sincronizar " + path.string());
}

}  // namespace orv::datastore
