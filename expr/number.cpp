// Exact decimal numbers: a 128-bit mantissa with 0 to 18 decimals, and the
// binary fallback for results that cannot be held exactly. Rounding is half
// away from zero everywhere.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "expr/error.h"
#include "expr/value.h"

namespace orv::expr {

namespace {

using i128 = __int128;
// Largest number of decimals an exact number keeps; results needing more are either trimmed of
// trailing zeros or fall back to a double.
constexpr int kMaxScale = 18;
// 10^38 is the largest power of ten that still fits in a signed 128-bit integer, whose largest
// value is about 1.7·10^38.
constexpr int kMaxDigits = 38;

// The table of 10^0 through 10^38 is built once, on the first call. Callers keep n within
// 0..kMaxDigits because the index is not checked.
i128 pow10(int n) {
  static const auto table = [] {
    struct T { i128 v[kMaxDigits + 1]; } t{};
    t.v[0] = 1;
    for (int k = 1; k <= kMaxDigits; ++k) t.v[k] = t.v[k - 1] * 10;
    return t;
  }();
  return table.v[n];
}

// Stores m·10^by in *out and returns false when the product overflows. Any shift past 38 digits
// overflows for every non-zero m, so only zero succeeds there. `by` must not be negative.
bool scaleUp(i128 m, int by, i128* out) {
  if (by > kMaxDigits) return m == 0 ? (*out = 0, true) : false;
  return !__builtin_mul_overflow(m, pow10(by), out);
}

// m / 10^drop rounded half away from zero.
i128 roundDrop(i128 m, int drop) {
  // A drop of zero or less leaves the mantissa as it is.
  if (drop <= 0) return m;
  // Any 128-bit value is below 10^39, so dropping more than 38 digits leaves a magnitude under one
  // half, which rounds to 0.
  if (drop > kMaxDigits) return 0;
  i128 p = pow10(drop);
  // Integer division truncates toward zero and the remainder takes the sign of m, so rounding
  // compares the remainder's magnitude. Example: m = -25, drop = 1 gives q = -2 and r = -5 → 5,
  // and 10 >= 10 makes q = -3, so -2.5 rounds to -3.
  i128 q = m / p, r = m % p;
  if (r < 0) r = -r;
  if (r * 2 >= p) q += (m < 0 ? -1 : 1);
  return q;
}

// Collects the digits least significant first, then reverses them. 48 bytes hold the 39 digits of
// the largest 128-bit value.
std::string digitsOf(i128 v) {  // REQUIRES: v >= 0
  if (v == 0) return "0";
  char buf[48];
  int n = 0;
  // After the 64-bit loop, v is set to 0 so the 128-bit loop below does nothing.
  if (v <= static_cast<i128>(std::numeric_limits<std::uint64_t>::max())) {  // the common case, in 64-bit arithmetic
    for (auto u = static_cast<std::uint64_t>(v); u > 0; u /= 10) buf[n++] = static_cast<char>('0' + u % 10);
    v = 0;
  }
  while (v > 0) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::string s(n, '0');
  for (int k = 0; k < n; ++k) s[k] = buf[n - 1 - k];
  return s;
}

// Fixed text of an exact mantissa with `scale` decimals shown with `decimals` decimals.
std::string fixedText(i128 m, int scale, int decimals) {
  // Rounding happens before the digits are produced. Example: m = 12345, scale 3, decimals 1 gives
  // roundDrop(12345, 2) = 123 at scale 1, which prints "12.3".
  if (decimals < scale) {
    m = roundDrop(m, scale - decimals);
    scale = decimals;
  }
  bool neg = m < 0;
  std::string d = digitsOf(neg ? -m : m);
  // Pads with leading zeros so that at least one integer digit remains. Example: m = 5 at scale 3
  // gives "5" → "0005" → "0.005".
  if (static_cast<int>(d.size()) <= scale) d.insert(0, scale + 1 - d.size(), '0');
  std::string out = neg ? "-" : "";
  // The integer part is every digit except the last `scale` ones.
  out.append(d, 0, d.size() - scale);
  if (decimals > 0) {
    out += '.';
    out.append(d, d.size() - scale, scale);
    // Extra decimals beyond the stored scale are zero padding. Example: m = 15, scale 1, decimals
    // 3 prints "1.500".
    out.append(decimals - scale, '0');
  }
  return out;
}

// Two mantissas rewritten to one common scale so that they can be added, subtracted or compared as
// integers.
struct Aligned {
  i128 a, b;
  int scale;
};

// Raises the mantissa with fewer decimals to the larger scale. Example: 1.5 (15, 1) and 2.25 (225,
// 2) become 150 and 225 at scale 2. Returns false on overflow, and every caller then falls back to
// doubles.
bool align(i128 ma, int sa, i128 mb, int sb, Aligned* out) {
  int s = sa > sb ? sa : sb;
  out->scale = s;
  return scaleUp(ma, s - sa, &out->a) && scaleUp(mb, s - sb, &out->b);
}

int maxScale(int a, int b) { return a > b ? a : b; }
int clampScale(int s) { return s < 0 ? 0 : (s > kMaxScale ? kMaxScale : s); }

}  // namespace

// Stores the mantissa and scale as given, with no normalisation or rounding. The scale is held in
// 8 bits, so callers pass 0..kMaxScale.
Number Number::exact(__int128 mantissa, int scale) {
  Number n;
  n.mant_ = mantissa;
  n.scale_ = static_cast<std::int8_t>(scale);
  return n;
}

// A binary result that is infinite or NaN raises the overflow error. Otherwise the scale is kept,
// clamped to 0..18, as the number of decimals to display.
Number Number::inexact(double v, int scale) {
  if (!std::isfinite(v)) raise("Desbordamiento numérico");
  Number n;
  n.exact_ = false;
  n.dbl_ = v;
  n.scale_ = static_cast<std::int8_t>(clampScale(scale));
  return n;
}

std::optional<Number> Number::exactFromDouble(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  if (v == 0) return exact(0, 0);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view t(buf, res.ptr - buf);  // [-]d[.ddd]e[+-]xx
  std::size_t e = t.find('e');
  int exp10 = std::atoi(std::string(t.substr(e + 1)).c_str());
  bool neg = t[0] == '-';
  i128 m = 0;
  int digits = 0;
  for (char c : t.substr(0, e)) {
    // Skips the sign and the decimal point; only digits build the mantissa.
    if (c < '0' || c > '9') continue;
    m = m * 10 + (c - '0');
    ++digits;
  }
  int scale = digits - 1 - exp10;  // value = m / 10^scale
  // A negative scale means trailing zeros. Example: 1e20 gives m = 1 and scale -20, which becomes
  // 10^20 at scale 0. 1e300 cannot be scaled and returns nullopt.
  if (scale < 0) {
    if (!scaleUp(m, -scale, &m)) return std::nullopt;
    scale = 0;
  }
  // For example, 1e-19 needs 19 decimals and stays binary.
  if (scale > kMaxScale) return std::nullopt;
  return exact(neg ? -m : m, scale);
}

Number Number::fromInt(std::int64_t v) { return exact(v, 0); }

// Exact whenever the double's shortest text fits; otherwise binary, displayed with 18 decimals.
Number Number::fromDouble(double v) {
  if (auto n = exactFromDouble(v)) return *n;
  return inexact(v, kMaxScale);
}

// Always binary, even when the value could be held exactly.
Number Number::approx(double v, int decimals) { return inexact(v, decimals); }

// A negative scale multiplies by 10^-scale and falls back to a double if the product overflows. A
// scale above 18 is rounded down to 18 decimals. Example: (123456, 20) becomes roundDrop(123456,
// 2) = 1235 at scale 18.
Number Number::fromScaled(std::int64_t mantissa, int scale) {
  if (scale < 0) {
    i128 m;
    if (!scaleUp(mantissa, -scale, &m)) return inexact(mantissa * std::pow(10.0, -scale), 0);
    return exact(m, 0);
  }
  if (scale > kMaxScale) return exact(roundDrop(mantissa, scale - kMaxScale), kMaxScale);
  return exact(mantissa, scale);
}

// Accepts surrounding blanks and tabs, an optional sign, and digits with at most one point. A
// second point or any other character gives nullopt, and so does a text with no digits, such as
// "." or "-". "5." reads as 5 with no decimals.
std::optional<Number> Number::parse(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::nullopt;
  std::size_t e = text.find_last_not_of(" \t");
  std::string_view t = text.substr(b, e - b + 1);
  bool neg = false;
  std::size_t i = 0;
  // `t` is never empty here, because a non-blank character was found.
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  i128 m = 0;
  int digits = 0, decimals = 0;
  bool point = false, overflow = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    ++digits;
    if (point) ++decimals;
    // After an overflow the loop still runs, so that a bad character later in the text is still
    // rejected.
    if (__builtin_mul_overflow(m, 10, &m) || __builtin_add_overflow(m, c - '0', &m)) overflow = true;
  }
  if (digits == 0) return std::nullopt;
  // Texts too long for 128 bits, or with more than 18 decimals, are read by strtod, which also
  // handles the sign. inexact() raises when the value is infinite, which is the error that
  // number() in the parser re-raises with a position.
  if (overflow || decimals > kMaxScale) {
    double v = std::strtod(std::string(t).c_str(), nullptr);
    return inexact(v, decimals);
  }
  return exact(neg ? -m : m, decimals);
}

double Number::toDouble() const {
  if (!exact_) return dbl_;
  if (scale_ == 0) return static_cast<double>(mant_);
  // The division is done in long double before narrowing, so that the mantissa and the power of
  // ten are divided with the widest precision available.
  return static_cast<double>(static_cast<long double>(mant_) / static_cast<long double>(pow10(scale_)));
}

// Truncates toward zero and saturates at the int64 range.
std::int64_t Number::toInt() const {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  if (!exact_) {
    double t = std::trunc(dbl_);
    // (double)hi rounds up to 2^63, so the >= test also catches values just past the top of the
    // range; lo is exactly -2^63.
    if (t <= static_cast<double>(lo)) return lo;
    if (t >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(t);
  }
  // 128-bit division truncates toward zero: -2.7 is (-27, 1), giving -27 / 10 = -2.
  i128 q = mant_ / pow10(scale_);
  if (q < lo) return lo;
  if (q > hi) return hi;
  return static_cast<std::int64_t>(q);
}

bool Number::isZero() const { return exact_ ? mant_ == 0 : dbl_ == 0; }

int Number::sign() const {
  if (exact_) return mant_ < 0 ? -1 : (mant_ > 0 ? 1 : 0);
  return dbl_ < 0 ? -1 : (dbl_ > 0 ? 1 : 0);
}

// Negative decimals round to tens, hundreds and so on. The range is held to -38..18.
Number Number::round(int decimals) const {
  if (decimals > kMaxScale) decimals = kMaxScale;
  if (decimals < -kMaxDigits) decimals = -kMaxDigits;
  if (!exact_) {
    // A binary value whose shortest text is short enough is rounded on that text. For example, a
    // double printed as 2.675 rounds to 2.68 as written, instead of by scaling the binary value.
    if (auto n = exactFromDouble(dbl_)) return n->round(decimals);
    double p = std::pow(10.0, decimals);
    return inexact(std::round(dbl_ * p) / p, decimals);
  }
  // Asking for more decimals than are stored only pads the number, through withScale.
  if (decimals >= scale_) return withScale(decimals);
  // Example for decimals -2: mantissa 1234 at scale 0 gives roundDrop(1234, 2) = 12, and scaling
  // back by 10^2 gives 1200 at scale 0.
  i128 m = roundDrop(mant_, scale_ - decimals);
  if (decimals >= 0) return exact(m, decimals);
  i128 back;
  if (!scaleUp(m, -decimals, &back)) return inexact(static_cast<double>(m) * std::pow(10.0, -decimals), 0);
  return exact(back, 0);
}

// Sets the number of decimals, clamped to 0..18, rounding when there are fewer and padding when
// there are more. If padding would overflow, the number is returned unchanged, so its scale can
// stay below the one asked for.
Number Number::withScale(int decimals) const {
  decimals = clampScale(decimals);
  if (!exact_) return inexact(dbl_, decimals);
  if (decimals < scale_) return exact(roundDrop(mant_, scale_ - decimals), decimals);
  i128 m;
  if (!scaleUp(mant_, decimals - scale_, &m)) return *this;
  return exact(m, decimals);
}

// Truncation toward zero. A binary result is turned back into an exact number when its text allows
// it.
Number Number::trunc() const {
  if (!exact_) {
    double t = std::trunc(dbl_);
    if (auto n = exactFromDouble(t)) return *n;
    return inexact(t, 0);
  }
  return exact(mant_ / pow10(scale_), 0);
}

Number Number::abs() const { return sign() < 0 ? negate() : *this; }

// Only the most negative 128-bit mantissa overflows on negation; that case becomes binary.
Number Number::negate() const {
  if (!exact_) return inexact(-dbl_, scale_);
  i128 m;
  if (__builtin_sub_overflow(static_cast<i128>(0), mant_, &m)) return inexact(-toDouble(), scale_);
  return exact(m, scale_);
}

// Fixed text with `decimals` decimals. Binary values with a short text take the exact path, so
// they get the same half-away-from-zero rounding. Other values go through to_chars, and if the
// text does not fit the buffer the result is `decimals + 3` asterisks.
std::string Number::format(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (exact_) return fixedText(mant_, scale_, decimals);
  if (auto n = exactFromDouble(dbl_)) return n->format(decimals);
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, dbl_, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return std::string(static_cast<std::size_t>(decimals) + 3, '*');
  return std::string(buf, res.ptr);
}

// Exact only when both sides are exact, the alignment fits and the sum does not overflow.
// Otherwise the result is a double shown with the larger of the two scales.
Number operator+(const Number& a, const Number& b) {
  Aligned al;
  i128 r;
  if (a.exact_ && b.exact_ && align(a.mant_, a.scale_, b.mant_, b.scale_, &al) &&
      !__builtin_add_overflow(al.a, al.b, &r))
    return Number::exact(r, al.scale);
  return Number::inexact(a.toDouble() + b.toDouble(), maxScale(a.scale_, b.scale_));
}

Number operator-(const Number& a, const Number& b) {
  Aligned al;
  i128 r;
  if (a.exact_ && b.exact_ && align(a.mant_, a.scale_, b.mant_, b.scale_, &al) &&
      !__builtin_sub_overflow(al.a, al.b, &r))
    return Number::exact(r, al.scale);
  return Number::inexact(a.toDouble() - b.toDouble(), maxScale(a.scale_, b.scale_));
}

// Scales add: 1.5 × 2.5 is 15 × 25 = 375 at scale 2, that is 3.75. Above 18 decimals, trailing
// zeros are removed first, and a result still above 18 becomes a double.
Number operator*(const Number& a, const Number& b) {
  int s = a.scale_ + b.scale_;
  i128 r;
  if (a.exact_ && b.exact_ && !__builtin_mul_overflow(a.mant_, b.mant_, &r)) {
    while (s > kMaxScale && r % 10 == 0) {
      r /= 10;
      --s;
    }
    if (s <= kMaxScale) return Number::exact(r, s);
  }
  return Number::inexact(a.toDouble() * b.toDouble(), s);
}

// Division keeps at least two decimals for display, as the xBase default does.
Number operator/(const Number& a, const Number& b) {
  // For two exact operands, looks for a scale at which the quotient is an exact integer. The first
  // try is 18; scales 2 to 17 are reached only when scaling for 18 overflows. If 18 leaves a
  // remainder, the quotient does not terminate within 18 decimals and the result becomes a double.
  if (b.isZero()) raise("División por cero");
  if (a.exact_ && b.exact_) {
    // 18 decimals first: one remainder tells whether the quotient terminates.
    for (int s : {18, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
      // With a = ma/10^sa and b = mb/10^sb, a/b·10^s = ma·10^(s - sa + sb)/mb. Example 1/4: s = 18
      // gives 10^18 / 4 = 25·10^16 with no remainder, and removing the trailing zeros stops at s =
      // 2, giving 0.25. 1/3 leaves a remainder at 18 and becomes a double with 2 decimals.
      int k = s - a.scale_ + b.scale_;  // r = a.m * 10^k / b.m
      i128 num = a.mant_, den = b.mant_;
      bool ok = k >= 0 ? scaleUp(num, k, &num) : scaleUp(den, -k, &den);
      if (!ok) {
        if (s == kMaxScale) continue;
        break;
      }
      if (num % den != 0) {
        if (s == kMaxScale) break;
        continue;
      }
      i128 r = num / den;
      while (s > 2 && r % 10 == 0) {
        r /= 10;
        --s;
      }
      return Number::exact(r, s);
    }
  }
  // Binary quotients display at least two decimals.
  int s = maxScale(2, maxScale(a.scale_, b.scale_));
  return Number::inexact(a.toDouble() / b.toDouble(), s);
}

// The remainder takes the sign of the dividend, on both the exact path (C++ %) and the binary path
// (fmod): -7 % 3 is -1.
Number operator%(const Number& a, const Number& b) {
  if (b.isZero()) raise("División por cero");
  Aligned al;
  if (a.exact_ && b.exact_ && align(a.mant_, a.scale_, b.mant_, b.scale_, &al))
    return Number::exact(al.a % al.b, al.scale);
  return Number::inexact(std::fmod(a.toDouble(), b.toDouble()), maxScale(a.scale_, b.scale_));
}

// An exact base with an integral exact exponent of magnitude at most 4096 is raised by repeated
// squaring, stopping as soon as a step turns binary. Example 1.5**3: result = 1.5, base = 2.25,
// then result = 3.375. A negative exponent divides 1 by the result. All other cases use std::pow,
// where NaN (such as a negative base with a fractional exponent) raises, and infinity raises in
// inexact().
Number Number::pow(const Number& e) const {
  Number ei = e.trunc();
  bool integral = e.exact_ && ei == e && ei.abs().toInt() <= 4096;
  if (integral && exact_) {
    std::int64_t n = ei.abs().toInt();
    Number result = fromInt(1), base = *this;
    bool ok = true;
    while (n > 0 && ok) {
      if (n & 1) result = result * base;
      n >>= 1;
      if (n > 0) base = base * base;
      ok = result.exact_ && base.exact_;
    }
    if (ok) return ei.sign() < 0 ? fromInt(1) / result : result;
  }
  double v = std::pow(toDouble(), e.toDouble());
  if (std::isnan(v)) raise("Resultado numérico no válido");
  return inexact(v, maxScale(2, scale_));
}

// Exact operands compare as aligned integers. When either is binary, or alignment overflows, both
// are compared as long double.
int Number::compare(const Number& o) const {
  Aligned al;
  if (exact_ && o.exact_ && align(mant_, scale_, o.mant_, o.scale_, &al))
    return al.a < al.b ? -1 : (al.a > al.b ? 1 : 0);
  long double x = exact_ ? static_cast<long double>(mant_) / static_cast<long double>(pow10(scale_)) : dbl_;
  long double y = o.exact_ ? static_cast<long double>(o.mant_) / static_cast<long double>(pow10(o.scale_)) : o.dbl_;
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace orv::expr
