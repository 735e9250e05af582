// Month names and month limits used by the entry and report screens, and
// registered in the expression language as CHARMES, PRI_DAY and ULT_DAY.
#pragma once

#include <string>

#include "expr/value.h"

namespace orv::expr {
class Runtime;
}

namespace orv::shell {

// "Enero" ... "Diciembre" for 1 to 12; an empty text for any other number.
std::string monthName(int month);
// The first and the last day of the date's month; the empty date stays empty.
expr::Date firstDayOfMonth(expr::Date d);
expr::Date lastDayOfMonth(expr::Date d);

// Registers CHARMES(month), PRI_DAY(date) and ULT_DAY(date).
void registerDateHelperFunctions(expr::Runtime& rt);

}  // namespace orv::shell
