// The crash hook: counting named write points and ending the process.
#include "datastore/logic/fault_injection.h"

#include <cstdlib>
#include <unistd.h>

namespace orv::datastore {

FaultInjector FaultInjector::fromEnvironment() {
  FaultInjector f;
  const char* after = std::getenv("ORV_CRASH_AFTER_WRITES");
  // An unset or empty variable leaves the injector disarmed.
  if (!after || !*after) return f;
  std::vector<std::string> sites;
  if (const char* s = std::getenv("ORV_CRASH_SITES")) {
    std::string list = s;
    std::size_t start = 0;
    // Splits on commas and skips empty pieces, e.g. "a,,b" gives a and b. The loop ends once start
    // passes the end.
    while (start <= list.size()) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) sites.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  // atol gives 0 for non-numeric text, which arm treats as never.
  f.arm(std::atol(after), std::move(sites));
  return f;
}

void FaultInjector::arm(long afterPoints, std::vector<std::string> sitePrefixes) {
  // Negative counts clamp to 0 (disarmed).
  after_ = afterPoints > 0 ? afterPoints : 0;
  count_ = 0;
  sites_ = std::move(sitePrefixes);
}

bool FaultInjector::matches(std::string_view site) const {
  if (sites_.empty()) return true;
  // Prefix test: the site "posting.step" matches "posting". An empty prefix list matches every
  // site.
  for (const std::string& p : sites_)
    if (site.substr(0, p.size()) == p) return true;
  return false;
}

void FaultInjector::point(std::string_view site) {
  if (after_ == 0 || !matches(site)) return;
  // Only matching points count, e.g. with after_ = 3 the third matching point ends the process.
  if (++count_ >= after_) ::_exit(kCrashExitCode);
}

}  // namespace orv::datastore
