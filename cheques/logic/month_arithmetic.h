// Date arithmetic by months (FT_MADD), as the cheque series spaces its
// monthly deposit dates.
#pragma once

#include "expr/value.h"

namespace orv::cheques {

// Days of a month of a year (Gregorian; 0 for a month out of range).
int daysInMonth(int year, int month);

// FT_MADD(date, months, keepMonthEnd): the date moved by `months` months
// (backwards when negative). The day of the month is kept, but not beyond
// the last day of the target month; with `keepMonthEnd`, the last day of a
// month gives the last day of the target month. The empty date gives the
// empty date.
expr::Date FT_MADD(expr::Date date, int months, bool keepMonthEnd);

}  // namespace orv::cheques
