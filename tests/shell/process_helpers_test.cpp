// The memory report's figures and text, memory compaction's 2-second
// throttle, and the one-copy-per-desktop lock.
#include <gtest/gtest.h>

#include "expr/runtime.h"
#include "shell/logic/memory_report.h"
#include "shell/logic/single_instance.h"
#include "shell_fixture.h"

namespace orv::shell {
namespace {

TEST(MemoryReport, FiguresAndText) {
  // VmRSS 1234 kB gives 1,263,616 used bytes, VmHWM 20480 kB gives 20,971,520 peak bytes, and
  // MemAvailable 250 of MemTotal 1000 gives 25%. MemFree is not used. The report lines are joined
  // with CRLF.
  auto m = parseMemoryFigures("Name:\tx\nVmHWM:\t  20480 kB\nVmRSS:\t   1234 kB\n",
                              "MemTotal:  1000 kB\nMemFree: 1 kB\nMemAvailable:  250 kB\n");
  EXPECT_EQ(m.usedBytes, 1234 * 1024);
  EXPECT_EQ(m.peakBytes, 20480 * 1024);
  EXPECT_EQ(m.freeResourcesPercent, 25);
  EXPECT_EQ(memoryReportText(m), "MemUsed: 1,263,616\r\nMemMax : 20,971,520\r\nResources: 25%");
  EXPECT_EQ(thousands(999), "999");
  EXPECT_EQ(thousands(1000), "1,000");
  // Reads the real figures of the running process, which must show some memory in use.
  EXPECT_GT(readMemoryFigures().usedBytes, 0);
}

TEST(MemoryCompaction, AtMostOnceEveryTwoSeconds) {
  expr::Runtime rt;
  MemoryCompactor c;
  // Times are passed in, so the throttle is checked without waiting. A call 1999 ms after the last
  // compaction is refused, and one at exactly 2000 ms is allowed.
  auto t0 = MemoryCompactor::Clock::time_point() + std::chrono::hours(1);
  EXPECT_TRUE(c.compact(rt, t0));
  EXPECT_FALSE(c.compact(rt, t0 + std::chrono::milliseconds(1999)));
  EXPECT_TRUE(c.compact(rt, t0 + std::chrono::milliseconds(2000)));
}

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds) {
  testing::ScratchDir dir;
  const std::string path = dir.file("orvanex.lock");
  // The first lock lives on the heap so reset can destroy it mid-test, which frees the lock file
  // for the second object.
  auto first = std::make_unique<SingleInstanceLock>(path);
  ASSERT_TRUE(first->acquire());
  SingleInstanceLock second(path);
  EXPECT_FALSE(second.acquire());
  first.reset();
  EXPECT_TRUE(second.acquire());
}

}  // namespace
}  // namespace orv::shell
