// CHARMES, PRI_DAY and ULT_DAY through the expression language.
#include <gtest/gtest.h>

#include "expr/runtime.h"
#include "shell/logic/date_helpers.h"

namespace orv::shell {
namespace {

TEST(DateHelpers, MonthNamesAndLimits) {
  expr::Runtime rt;
  registerDateHelperFunctions(rt);
  const std::pair<const char*, const char*> cases[] = {
      {"CHARMES(1)", "Enero"},
      {"CHARMES(9)", "Septiembre"},
      {"CHARMES(12)", "Diciembre"},
      {"CHARMES(0)", ""},
      {"CHARMES(13)", ""},
      {"DTOC(PRI_DAY(CTOD('15-08-2008')))", "01-08-2008"},
      {"DTOC(ULT_DAY(CTOD('15-08-2008')))", "31-08-2008"},
      {"DTOC(ULT_DAY(CTOD('01-02-2024')))", "29-02-2024"},
      {"DTOC(ULT_DAY(CTOD('29-02-2024')))", "29-02-2024"},
      {"DTOC(ULT_DAY(CTOD('10-02-2023')))", "28-02-2023"},
      {"DTOC(ULT_DAY(CTOD('05-12-2023')))", "31-12-2023"},
      {"DTOC(ULT_DAY(CTOD('30-04-2024')))", "30-04-2024"},
      {"DTOC(PRI_DAY(CTOD('')))", "  -  -    "},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(rt.evaluate(text).text(), expected) << text;
  for (int day = 1; day <= 29; ++day) {
    expr::Date d = *expr::Date::fromYmd(2000, 2, day);
    EXPECT_EQ(lastDayOfMonth(d).day(), 29);
  }
  EXPECT_THROW(rt.evaluate("PRI_DAY('2024')"), expr::Error);
}

}  // namespace
}  // namespace orv::shell
