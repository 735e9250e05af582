// The event log: memory entries and the installation's log file.
#include "datastore/logic/event_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace orv::datastore {

void EventLog::error(const std::string& what, const std::string& detail) {
  std::string line = what + ": " + detail;
  entries_.push_back(line);
  write("ERROR", line);
}

void EventLog::note(const std::string& what, const std::string& detail) { write("INFO", what + ": " + detail); }

void EventLog::write(const char* level, const std::string& line) {
  if (file_.empty()) return;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string text = std::string(stamp) + " [" + std::to_string(::getpid()) + "] " + level + " " + line + "\n";
  // One append write per line: lines of several processes never interleave.
  int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::close(fd);
}

}  // namespace orv::datastore
