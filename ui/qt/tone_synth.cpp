#include "ui/qt/tone_synth.h"

#include <algorithm>
#include <cmath>

namespace orv::ui::qt {

namespace {

constexpr double kAmplitude = 0.35 * 32767.0;
constexpr double kFadeMs = 5.0;

void appendTone(std::vector<std::int16_t>& out, int hz, int ms, int rate)
{
  const long count = static_cast<long>(ms) * rate / 1000;
  const long fade = std::min<long>(count / 2, static_cast<long>(kFadeMs * rate / 1000));
  const double step = 2.0 * M_PI * hz / rate;
  for (long i = 0; i < count; ++i) {
    double gain = 1.0;
    if (fade > 0 && i < fade) gain = static_cast<double>(i) / fade;
    if (fade > 0 && count - 1 - i < fade) gain = static_cast<double>(count - 1 - i) / fade;
    const double s = hz > 0 ? std::sin(step * i) * kAmplitude * gain : 0.0;
    out.push_back(static_cast<std::int16_t>(std::lround(s)));
  }
}

}  // namespace

std::vector<std::int16_t> synthesizeTones(const std::vector<std::pair<int, int>>& hzAndMs,
                                          int sampleRate)
{
  std::vector<std::int16_t> out;
  for (const auto& [hz, ms] : hzAndMs)
    if (ms > 0) appendTone(out, hz, ms, sampleRate);
  return out;
}

}  // namespace orv::ui::qt
