// The per-desktop lock of the running copy.
#include "shell/logic/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace orv::shell {

// The folder is XDG_RUNTIME_DIR when set and non-empty, else TMPDIR when set, else /tmp; the
// display is WAYLAND_DISPLAY, then DISPLAY, then "console".
std::string SingleInstanceLock::defaultLockPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string base = dir && *dir ? dir : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string display = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY")
                        : std::getenv("DISPLAY")       ? std::getenv("DISPLAY")
                                                       : "console";
  // "/" and ":" cannot stay in a file name, so DISPLAY ":0" for uid 1000 gives
  // "orvanex-1000-_0.lock".
  for (char& c : display)
    if (c == '/' || c == ':') c = '_';
  return base + "/orvanex-" + std::to_string(getuid()) + "-" + display + ".lock";
}

SingleInstanceLock::SingleInstanceLock(std::string path) : path_(path.empty() ? defaultLockPath() : std::move(path)) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool SingleInstanceLock::acquire() {
  // Once the lock is held, further calls succeed without reopening the file.
  if (fd_ >= 0) return true;
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no place for a lock: do not keep the user out
  // LOCK_NB fails at once when another process holds the lock, instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // The descriptor stays open to keep the lock; the destructor's close releases it.
  fd_ = fd;
  return true;
}

}  // namespace orv::shell
