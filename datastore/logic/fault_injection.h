// The crash hook of the crash-injection tests: every table write the data
// store makes (a posting step, an upgrade step, a buffer write-back) passes
// a named point; when the environment asks for it, the process ends at once
// (_exit, nothing flushed, locks dropped by the kernel) right after the n-th
// point.
//
//   ORV_CRASH_AFTER_WRITES=n   end the process after the n-th point (n >= 1)
//   ORV_CRASH_SITES=a,b        count only points whose name begins with one
//                              of these prefixes ("posting", "upgrade", ...)
// Without ORV_CRASH_AFTER_WRITES the points cost one comparison.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::datastore {

inline constexpr int kCrashExitCode = 86;

class FaultInjector {
 public:
  static FaultInjector fromEnvironment();
  // Counting starts now: end after the n-th point from here (0 = never).
  void arm(long afterPoints, std::vector<std::string> sitePrefixes = {});
  void disarm() { after_ = 0; }

  // A table write named `site` has just completed.
  void point(std::string_view site);
  long counted() const { return count_; }

 private:
  bool matches(std::string_view site) const;
  long after_ = 0;
  long count_ = 0;
  std::vector<std::string> sites_;
};

}  // namespace orv::datastore
