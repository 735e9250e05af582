// Places a character index key on a 0..1 scale between the first and the
// last key of an order, and back: the approximate thumb position of a grid
// over a large table. Past the prefix the two keys share, each position is
// read as a digit in the alphabet its two end characters belong to (digits,
// capital letters and blank, or both with the rest of printable ASCII), so
// codes like "00001999" or names spread evenly over the scale.
#pragma once

#include <string>
#include <vector>

namespace orv::ui::qt {

class KeyScale {
 public:
  KeyScale(const std::string& first, const std::string& last);

  // 0 at the first key, 1 at the last, clamped.
  double position(const std::string& key) const;
  // A key (prefix) lying at `position`; seek it softly.
  std::string keyAt(double position) const;

 private:
  double value(const std::string& key) const;

  std::string prefix_;
  std::vector<std::string> alphabets_;
  double low_ = 0.0;
  double high_ = 0.0;
};

}  // namespace orv::ui::qt
