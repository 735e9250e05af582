// Memory figures of this process and memory compaction.
#include "shell/logic/memory_report.h"

#include <malloc.h>

#include <fstream>
#include <sstream>

#include "expr/runtime.h"

namespace orv::shell {
namespace {

// A file that cannot be opened yields no characters, so the result is empty and every figure
// parsed from it is 0.
std::string readFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number in kB after "key:" in a /proc text, in bytes; 0 when missing.
long long kbField(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The key must start the line and be followed by a colon. "VmRSS:   1234 kB" gives 1234 × 1024
    // = 1263616 bytes.
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(key.size() + 1));
    long long kb = 0;
    fields >> kb;
    return kb * 1024;
  }
  return 0;
}

}  // namespace

MemoryFigures parseMemoryFigures(const std::string& selfStatus, const std::string& memInfo) {
  MemoryFigures m;
  m.usedBytes = kbField(selfStatus, "VmRSS");
  m.peakBytes = kbField(selfStatus, "VmHWM");
  const long long total = kbField(memInfo, "MemTotal");
  const long long avail = kbField(memInfo, "MemAvailable");
  // A total of 8000000 kB with 2000000 kB available gives 25. A missing total gives 0 instead of
  // dividing by zero.
  m.freeResourcesPercent = total > 0 ? static_cast<int>(avail * 100 / total) : 0;
  return m;
}

MemoryFigures readMemoryFigures() {
  return parseMemoryFigures(readFile("/proc/self/status"), readFile("/proc/meminfo"));
}

// Commas are placed by counting from the last digit. For "1234567" (7 digits) a comma goes before
// index 1 (6 % 3 == 0) and before index 4 (3 % 3 == 0), giving "1,234,567".
std::string thousands(long long n) {
  const bool neg = n < 0;
  std::string digits = std::to_string(neg ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return neg ? "-" + out : out;
}

std::string memoryReportText(const MemoryFigures& m) {
  return "MemUsed: " + thousands(m.usedBytes) + "\r\n" + "MemMax : " + thousands(m.peakBytes) + "\r\n" +
         "Resources: " + std::to_string(m.freeResourcesPercent) + "%";
}

bool MemoryCompactor::compact(expr::Runtime& rt, Clock::time_point now) {
  // The first call always compacts. Refused calls do not move last_, so the 2-second window is
  // measured from the last compaction that actually ran.
  if (ran_ && now - last_ < std::chrono::seconds(2)) return false;
  ran_ = true;
  last_ = now;
  rt.collectCycles();
  // malloc_trim(0) is the glibc call that returns free heap memory at the top of the heap and in
  // free pages to the system.
  malloc_trim(0);
  return true;
}

}  // namespace orv::shell
