// One running copy of the program per desktop session: a lock file in the
// user's runtime folder, keyed by the user and the display, held with an
// advisory lock for the life of the process (the system drops it when the
// process ends, however it ends, so a crash never leaves a stale lock).
#pragma once

#include <string>

namespace orv::shell {

inline constexpr const char* kAlreadyRunningText = "La aplicación ya está abierta.";

class SingleInstanceLock final {
 public:
  // `path` empty: defaultLockPath().
  explicit SingleInstanceLock(std::string path = {});
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process holds the lock (no other copy runs).
  bool acquire();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // $XDG_RUNTIME_DIR (else the temporary folder) / "orvanex-<uid>-<display>.lock".
  static std::string defaultLockPath();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace orv::shell
