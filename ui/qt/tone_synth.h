// Samples of a sequence of tones (mono, signed 16-bit): a sine of each
// frequency for its duration, with a short fade at both ends so the tones
// do not click. A frequency of 0 or less is silence.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace orv::ui::qt {

std::vector<std::int16_t> synthesizeTones(const std::vector<std::pair<int, int>>& hzAndMs,
                                          int sampleRate);

}  // namespace orv::ui::qt
