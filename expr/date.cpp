// Calendar dates as Julian day numbers (proleptic Gregorian, years 1 to
// 9999); day 0 is the empty date. Texts are "dd-mm-yyyy" and "YYYYMMDD".
#include <ctime>

#include "expr/error.h"
#include "expr/value.h"

namespace orv::expr {

namespace {

std::int32_t toJulian(int y, int m, int d) {
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

struct Ymd {
  int y, m, d;
};

Ymd fromJulian(std::int32_t jd) {
  int a = jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  return {100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

const std::int32_t kFirstDay = toJulian(1, 1, 1);
const std::int32_t kLastDay = toJulian(9999, 12, 31);

// Reads up to `maxDigits` digits at s[i]; -1 when there are none.
int readNumber(std::string_view s, std::size_t& i, int maxDigits) {
  int v = 0, n = 0;
  while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    ++n;
  }
  return n == 0 ? -1 : v;
}

}  // namespace

std::optional<Date> Date::fromYmd(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month))
    return std::nullopt;
  return Date(toJulian(year, month, day));
}

Date Date::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Date(toJulian(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

Date Date::fromDtos(std::string_view s) {
  if (s.size() != 8) return Date();
  std::size_t i = 0;
  int y = readNumber(s, i, 4), m = readNumber(s, i, 2), d = readNumber(s, i, 2);
  if (i != 8) return Date();
  return fromYmd(y, m, d).value_or(Date());
}

int Date::year() const { return jd_ == 0 ? 0 : fromJulian(jd_).y; }
int Date::month() const { return jd_ == 0 ? 0 : fromJulian(jd_).m; }
int Date::day() const { return jd_ == 0 ? 0 : fromJulian(jd_).d; }
int Date::dow() const { return jd_ == 0 ? 0 : (jd_ + 1) % 7 + 1; }

// Index keys call DTOS for every record: digits are written by hand.
static void putDigits(char* out, int value, int width) {
  for (int k = width - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

std::string Date::dtos() const {
  if (jd_ == 0) return std::string(8, ' ');
  Ymd v = fromJulian(jd_);
  std::string s(8, '0');
  putDigits(&s[0], v.y, 4);
  putDigits(&s[4], v.m, 2);
  putDigits(&s[6], v.d, 2);
  return s;
}

std::string Date::dtoc() const {
  if (jd_ == 0) return "  -  -    ";
  Ymd v = fromJulian(jd_);
  std::string s = "00-00-0000";
  putDigits(&s[0], v.d, 2);
  putDigits(&s[3], v.m, 2);
  putDigits(&s[6], v.y, 4);
  return s;
}

// Day, month and year separated by "-", "/" or "."; a two-digit year below
// 50 is 20xx, otherwise 19xx. Blank or impossible texts give the empty date.
Date Date::ctod(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return Date();
  auto sep = [&] {
    if (i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
      ++i;
      return true;
    }
    return false;
  };
  int d = readNumber(s, i, 2);
  if (!sep()) return Date();
  int m = readNumber(s, i, 2);
  if (!sep()) return Date();
  std::size_t yStart = i;
  int y = readNumber(s, i, 4);
  if (s.substr(i).find_first_not_of(' ') != std::string_view::npos) return Date();
  if (y >= 0 && i - yStart <= 2) y += y < 50 ? 2000 : 1900;
  return fromYmd(y, m, d).value_or(Date());
}

Date Date::plusDays(std::int64_t days) const {
  if (jd_ == 0) return Date();
  std::int64_t r = static_cast<std::int64_t>(jd_) + days;
  if (r < kFirstDay || r > kLastDay) raise("Fecha fuera de rango");
  return Date(static_cast<std::int32_t>(r));
}

}  // namespace orv::expr
