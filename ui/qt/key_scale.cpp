#include "ui/qt/key_scale.h"

#include <algorithm>
#include <cmath>

namespace orv::ui::qt {

namespace {

constexpr std::size_t kPositions = 6;

const std::string kDigits = "0123456789";
const std::string kLetters = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string printable()
{
  std::string s;
  for (int c = 0x20; c < 0x7F; ++c)
    s.push_back(static_cast<char>(c));
  return s;
}

unsigned char at(const std::string& key, std::size_t i)
{
  return i < key.size() ? static_cast<unsigned char>(key[i]) : ' ';
}

bool in(const std::string& alphabet, unsigned char c)
{
  return alphabet.find(static_cast<char>(c)) != std::string::npos;
}

// How many characters of the alphabet sort below `c`: its digit value.
int rank(const std::string& alphabet, unsigned char c)
{
  int r = 0;
  for (char a : alphabet)
    if (static_cast<unsigned char>(a) < c) ++r;
  return std::min(r, static_cast<int>(alphabet.size()) - 1);
}

}  // namespace

KeyScale::KeyScale(const std::string& first, const std::string& last)
{
  std::size_t p = 0;
  while (p < first.size() && p < last.size() && first[p] == last[p])
    ++p;
  prefix_ = first.substr(0, p);
  static const std::string kPrintable = printable();
  for (std::size_t i = p; i < p + kPositions; ++i) {
    const unsigned char a = at(first, i), b = at(last, i);
    if (in(kDigits, a) && in(kDigits, b))
      alphabets_.push_back(kDigits);
    else if (in(kLetters, a) && in(kLetters, b))
      alphabets_.push_back(kLetters);
    else
      alphabets_.push_back(kPrintable);
  }
  low_ = value(first);
  high_ = value(last);
}

double KeyScale::value(const std::string& key) const
{
  if (key.compare(0, prefix_.size(), prefix_) != 0)
    return key < prefix_ ? 0.0 : 1.0;
  double v = 0.0, unit = 1.0;
  for (std::size_t i = 0; i < alphabets_.size(); ++i) {
    const std::string& alphabet = alphabets_[i];
    unit /= static_cast<double>(alphabet.size());
    v += rank(alphabet, at(key, prefix_.size() + i)) * unit;
    if (!in(alphabet, at(key, prefix_.size() + i)))
      v += unit / 2;  // between two digits of this position
  }
  return v;
}

double KeyScale::position(const std::string& key) const
{
  if (high_ == low_)  // a descending order has high_ < low_
    return 0.0;
  return std::clamp((value(key) - low_) / (high_ - low_), 0.0, 1.0);
}

std::string KeyScale::keyAt(double position) const
{
  double f = low_ + std::clamp(position, 0.0, 1.0) * (high_ - low_);
  std::string key = prefix_;
  for (const std::string& alphabet : alphabets_) {
    f *= static_cast<double>(alphabet.size());
    const int r = std::clamp(static_cast<int>(std::floor(f)), 0, static_cast<int>(alphabet.size()) - 1);
    key.push_back(alphabet[static_cast<std::size_t>(r)]);
    f -= r;
  }
  while (key.size() > prefix_.size() && key.back() == ' ')
    key.pop_back();
  return key;
}

}  // namespace orv::ui::qt
