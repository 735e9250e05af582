// Moving a progress meter from a loop over many rows without slowing it: the
// clock is read every 64 steps and the meter is set when a tenth of a
// second has passed (so it moves several times a second however fast or
// slow the rows come, and costs a few nanoseconds per row).
#pragma once

#include <chrono>

#include "ui/ui.h"

namespace orv::inventory {

class ProgressPacer {
 public:
  explicit ProgressPacer(ui::Progress* meter) : meter_(meter), last_(std::chrono::steady_clock::now()) {}

  void setTotal(long total) {
    if (meter_) meter_->setTotal(total);
  }
  void step() {
    ++value_;
    if ((value_ & 63) != 0 || !meter_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    meter_->setValue(value_);
  }
  void finish() {
    if (meter_) meter_->setValue(value_);
  }
  long value() const { return value_; }

 private:
  ui::Progress* meter_;
  std::chrono::steady_clock::time_point last_;
  long value_ = 0;
};

}  // namespace orv::inventory
