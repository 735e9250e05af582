// The memory report of key F5 (CHECKMIMEMORIA) and the memory compaction
// the screens ask for (LIMPIAMEM).
#pragma once

#include <chrono>
#include <string>

namespace orv::expr {
class Runtime;
}

namespace orv::shell {

struct MemoryFigures {
  long long usedBytes = 0;  // resident memory now (VmRSS)
  long long peakBytes = 0;  // peak resident memory (VmHWM)
  int freeResourcesPercent = 0;  // available system memory, % of the total
};

// Reads /proc/self/status and /proc/meminfo (zeros where unreadable).
MemoryFigures readMemoryFigures();
// Parses the "VmRSS:    1234 kB" style lines of a status text.
MemoryFigures parseMemoryFigures(const std::string& selfStatus, const std::string& memInfo);

// "999,999,999,999" with leading blanks removed: 1234567 -> "1,234,567".
std::string thousands(long long n);

// The three lines of the report: "MemUsed: ...", "MemMax : ...", "Resources: ...%".
std::string memoryReportText(const MemoryFigures& m);

// LIMPIAMEM: compacts memory at most once every 2 seconds; calls in between
// do nothing. Compacting frees the runtime's unreachable array cycles and
// gives freed heap pages back to the system.
class MemoryCompactor {
 public:
  using Clock = std::chrono::steady_clock;
  // True when it compacted.
  bool compact(expr::Runtime& rt, Clock::time_point now = Clock::now());

 private:
  Clock::time_point last_{};
  bool ran_ = false;
};

}  // namespace orv::shell
