// CHARMES, PRI_DAY and ULT_DAY.
#include "shell/logic/date_helpers.h"

#include "expr/args.h"
#include "expr/runtime.h"

namespace orv::shell {

std::string monthName(int month) {
  static const char* const names[] = {"Enero",  "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                      "Julio",  "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  // Index month-1 maps 1 to "Enero"; 0, 13 or negatives give "".
  return month >= 1 && month <= 12 ? names[month - 1] : "";
}

expr::Date firstDayOfMonth(expr::Date d) {
  if (d.isEmpty()) return d;
  // Day 1 exists in every month, so the result of fromYmd is used without a check.
  return *expr::Date::fromYmd(d.year(), d.month(), 1);
}

// 31 December in December; otherwise the day before the first of the next month.
expr::Date lastDayOfMonth(expr::Date d) {
  if (d.isEmpty()) return d;
  // December is handled apart because month+1 would be 13.
  if (d.month() == 12) return *expr::Date::fromYmd(d.year(), 12, 31);
  // For 15-02-2024, 01-03-2024 minus one day gives 29-02-2024, so leap years follow from the date
  // arithmetic.
  return expr::Date(expr::Date::fromYmd(d.year(), d.month() + 1, 1)->julian() - 1);
}

void registerDateHelperFunctions(expr::Runtime& rt) {
  using expr::Value;
  auto& r = rt.functions();
  r.add("CHARMES", [](expr::Runtime&, std::vector<Value>& v) {
    expr::Args a("CHARMES", v);
    std::int64_t m = a.integer(0);
    // Out-of-range months are mapped to 0 before the int cast, so a huge value cannot wrap into
    // 1..12; the result is "".
    return Value(monthName(m >= 1 && m <= 12 ? static_cast<int>(m) : 0));
  });
  r.add("PRI_DAY", [](expr::Runtime&, std::vector<Value>& v) {
    expr::Args a("PRI_DAY", v);
    return Value(firstDayOfMonth(a.date(0)));
  });
  r.add("ULT_DAY", [](expr::Runtime&, std::vector<Value>& v) {
    expr::Args a("ULT_DAY", v);
    return Value(lastDayOfMonth(a.date(0)));
  });
}

}  // namespace orv::shell
