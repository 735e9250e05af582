// Round axis ranges.
#include "statement/logic/chart_scale.h"

#include <algorithm>
#include <cmath>

namespace orv::statement {

// Rounding absorbs floating error in the division. For example low -20, high 140, step 20 gives 9
// ticks; a step of zero or less gives one tick.
int AxisScale::tickCount() const { return step > 0 ? static_cast<int>(std::lround((high - low) / step)) + 1 : 1; }

std::vector<double> AxisScale::ticks() const {
  std::vector<double> out;
  const int n = tickCount();
  for (int i = 0; i < n; ++i) out.push_back(low + step * i);
  return out;
}

namespace {

// The smallest of 1, 2, 5 x 10^k that is at least x.
double roundStep(double x) {
  // For example x = 18.125: power 10, fraction 1.8125, nice 2, step 20. The 1e-9 tolerance keeps x
  // = 20 at 20 instead of 50.
  const double power = std::pow(10.0, std::floor(std::log10(x)));
  const double fraction = x / power;
  double nice = 10;
  if (fraction <= 1.0 + 1e-9) nice = 1;
  else if (fraction <= 2.0 + 1e-9) nice = 2;
  else if (fraction <= 5.0 + 1e-9) nice = 5;
  return nice * power;
}

}  // namespace

AxisScale niceScale(double dataMin, double dataMax, int maxTicks) {
  maxTicks = std::max(2, maxTicks);
  // The range is widened to include zero. For example -15..130 with 9 ticks gives step 20 and the
  // range -20..140, which is 9 ticks.
  double lo = std::min(0.0, std::min(dataMin, dataMax));
  double hi = std::max(0.0, std::max(dataMin, dataMax));
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 0;
  if (hi - lo < 1e-9) hi = lo + 1;  // all zero: a unit range
  double step = roundStep((hi - lo) / (maxTicks - 1));
  for (;;) {
    const double low = std::floor(lo / step + 1e-9) * step;
    const double high = std::ceil(hi / step - 1e-9) * step;
    AxisScale s{low, high, step};
    if (s.tickCount() <= maxTicks) return s;
    // Multiplying by 1.01 moves past the current round value, so roundStep returns the next one:
    // 20 becomes 50, and 50 becomes 100.
    step = roundStep(step * 1.01);  // the next round step up
  }
}

}  // namespace orv::statement
