// Range label, proposed dates and filter of the account statement.
#include "accounts/logic/statement_range.h"

namespace orv::accounts {

// Months outside 1 to 12, including 0 for an empty date, give "" instead of indexing past the
// table.
std::string monthName(int month) {
  static const char* const kNames[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                       "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : std::string();
}

namespace {

std::string monthYear(expr::Date d) { return monthName(d.month()) + "/" + std::to_string(d.year()); }

}  // namespace

std::string rangeLabel(expr::Date first, expr::Date last) {
  if (first.isEmpty() && last.isEmpty()) return "[Sin movimiento]";
  // An empty side copies the other one. An empty first with last in March 2024 gives "[Marzo/2024
  // a Marzo/2024]".
  if (first.isEmpty()) first = last;
  if (last.isEmpty()) last = first;
  return "[" + monthYear(first) + " a " + monthYear(last) + "]";
}

std::pair<expr::Date, expr::Date> proposedRange(expr::Date first, expr::Date last, expr::Date today) {
  if (first.isEmpty() && last.isEmpty()) return {today, today};
  if (first.isEmpty()) return {today, last};
  // Only an empty first falls back to today; an empty last repeats the first rather than using
  // today.
  if (last.isEmpty()) return {first, first};
  return {first, last};
}

std::string rangeFilter(expr::Date first, expr::Date last) {
  // Both bounds are inclusive, and they are compared as the DTOS text of EMISION.
  return "DTOS(EMISION) >= \"" + first.dtos() + "\" .AND. DTOS(EMISION) <= \"" + last.dtos() + "\"";
}

}  // namespace orv::accounts
