// Month prefixes, names and today.
#include "statement/logic/statement_months.h"

#include <cctype>
#include <ctime>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"

namespace orv::statement {

namespace {

// The prefixes are indexed by month minus one, so month 3 reads "Mar_"; monthColumn adds the
// suffix and upper-cases the result.
const char* const kPrefixes[kMonths] = {"Ene_", "Feb_", "Mar_", "Abr_", "May_", "Jun_",
                                        "Jul_", "Ago_", "Sep_", "Oct_", "Nov_", "Dic_"};
const char* const kUpper[kMonths] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                     "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
const char* const kTitle[kMonths] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                     "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
const char* const kShort[kMonths] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                     "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// Every table lookup below goes through this check, so month 0 or 13 yields "" instead of reading
// past the arrays.
bool valid(int month) { return month >= 1 && month <= kMonths; }

}  // namespace

const char* monthPrefix(int month) { return valid(month) ? kPrefixes[month - 1] : ""; }
const char* columnSuffix(Column c) { return c == Column::Statement ? "PG" : "FC"; }

std::string monthColumn(int month, Column c) {
  if (!valid(month)) return {};
  // Example: month 12 with Column::Statement gives "Dic_" + "PG" = "Dic_PG", upper-cased to
  // "DIC_PG".
  return datastore::upperAscii(std::string(monthPrefix(month)) + columnSuffix(c));
}

const char* monthUpper(int month) { return valid(month) ? kUpper[month - 1] : ""; }
const char* monthTitle(int month) { return valid(month) ? kTitle[month - 1] : ""; }
const char* monthShort(int month) { return valid(month) ? kShort[month - 1] : ""; }

int monthOfName(const std::string& name) {
  // The name is trimmed and upper-cased before it is compared with kUpper, so " marzo " gives 3.
  // Only full names match, so "Mar" gives 0.
  const std::string wanted = datastore::upperAscii(datastore::trimBoth(name));
  for (int m = 1; m <= kMonths; ++m)
    if (wanted == kUpper[m - 1]) return m;
  return 0;
}

expr::Date today(datastore::Session& s) {
  // The session's clock is turned into a local calendar date. tm_year counts from 1900 and tm_mon
  // from 0, hence the corrections.
  const std::time_t t = std::chrono::system_clock::to_time_t(s.now());
  std::tm tm{};
  localtime_r(&t, &tm);
  auto d = expr::Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // If the calendar fields do not form a valid date, the date from expr::Date::today() is used
  // instead.
  return d ? *d : expr::Date::today();
}

expr::Date firstDay(int year, int month) {
  auto d = expr::Date::fromYmd(year, month, 1);
  // When year and month do not form a date, a default-constructed Date is returned.
  return d ? *d : expr::Date();
}

expr::Date lastDay(int year, int month) {
  // December is handled apart because month + 1 would be 13.
  if (month == 12) {
    auto d = expr::Date::fromYmd(year, 12, 31);
    return d ? *d : expr::Date();
  }
  const expr::Date next = firstDay(year, month + 1);
  // Example: February 2024 takes 1 March 2024 minus one day, giving 29 February. If the next
  // month's first day is empty, that empty date is returned unchanged.
  return next.isEmpty() ? next : next.plusDays(-1);
}

}  // namespace orv::statement
