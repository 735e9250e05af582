// An in-memory file holding a fuzz input, reachable by path (a memfd seen
// through /proc/self/fd), so the readers run on their real file seam.
#pragma once

#include <string>
#include <sys/mman.h>
#include <unistd.h>

class FuzzFile {
 public:
  FuzzFile(const unsigned char* data, std::size_t size) {
    fd_ = ::memfd_create("orv-fuzz", MFD_CLOEXEC);
    if (fd_ >= 0 && size > 0 && ::write(fd_, data, size) != static_cast<ssize_t>(size)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FuzzFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};
