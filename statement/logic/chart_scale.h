// The value axis of the statement's graphs: a range and a tick step that
// follow the data (losses below zero included) with round steps of 1, 2 or
// 5 times a power of ten, always showing zero. Used by the screen's graphs
// and by the printed ones, so both read the same.
#pragma once

#include <vector>

namespace orv::statement {

struct AxisScale {
  double low = 0;
  double high = 1;
  double step = 1;
  int tickCount() const;  // ticks from low to high, both included
  std::vector<double> ticks() const;
};

// At most `maxTicks` ticks (at least 2).
AxisScale niceScale(double dataMin, double dataMax, int maxTicks = 9);

}  // namespace orv::statement
