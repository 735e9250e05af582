// FT_MADD.
#include "cheques/logic/month_arithmetic.h"

namespace orv::cheques {

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

expr::Date FT_MADD(expr::Date date, int months, bool keepMonthEnd) {
  if (date.isEmpty()) return date;
  // Months counted from January of year 0, so that negative moves floor correctly.
  const long index = static_cast<long>(date.year()) * 12 + (date.month() - 1) + months;
  const long yearLong = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const int year = static_cast<int>(yearLong);
  const int month = static_cast<int>(index - yearLong * 12) + 1;
  const int last = daysInMonth(year, month);
  const bool monthEnd = date.day() == daysInMonth(date.year(), date.month());
  const int day = keepMonthEnd && monthEnd ? last : (date.day() < last ? date.day() : last);
  return expr::Date::fromYmd(year, month, day).value_or(expr::Date());
}

}  // namespace orv::cheques
