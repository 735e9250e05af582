// The month arithmetic of the series, the split of a total into cheques,
// the series generation and the checks made before posting.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "cheques/logic/month_arithmetic.h"
#include "cheques/logic/series.h"
#include "ui/scripted_ui.h"

namespace orv::cheques {
namespace {

// Both helpers dereference the parse result, so they may only be given dates and numbers known to
// be valid.
expr::Date D(int y, int m, int d) { return *expr::Date::fromYmd(y, m, d); }
expr::Number N(const char* t) { return *expr::Number::parse(t); }

struct MaddCase {
  expr::Date from;
  int months;
  bool keepMonthEnd;
  expr::Date expected;
};

// With keepMonthEnd, a base on its month's last day lands on the last day of the target month; any
// other day keeps its number, cut to the target month's length. Every step counts from the base,
// so 31-01 plus two months is 31-03, not 29-03.
TEST(MonthArithmetic, FtMadd) {
  const MaddCase cases[] = {
      {D(2024, 1, 31), 1, true, D(2024, 2, 29)},    // leap February
      {D(2024, 1, 31), 2, true, D(2024, 3, 31)},    // counted from the base, not from 29-02
      {D(2024, 1, 31), 3, true, D(2024, 4, 30)},
      {D(2023, 1, 31), 1, true, D(2023, 2, 28)},
      {D(2024, 1, 30), 1, true, D(2024, 2, 29)},    // not a month end: the day, cut to the month
      {D(2024, 1, 30), 2, true, D(2024, 3, 30)},
      {D(2024, 2, 29), 1, true, D(2024, 3, 31)},    // a month end stays one
      {D(2024, 2, 29), 1, false, D(2024, 3, 29)},
      {D(2024, 4, 30), 1, false, D(2024, 5, 30)},
      {D(2024, 4, 30), 1, true, D(2024, 5, 31)},
      {D(2024, 3, 15), 1, true, D(2024, 4, 15)},
      {D(2024, 11, 30), 3, true, D(2025, 2, 28)},   // across the year
      {D(2024, 3, 31), -1, true, D(2024, 2, 29)},   // backwards
      {D(2024, 1, 15), -1, false, D(2023, 12, 15)},
      {D(2024, 1, 15), -25, false, D(2021, 12, 15)},
      {D(2000, 1, 31), 1, true, D(2000, 2, 29)},    // divisible by 400
      {D(2100, 1, 31), 1, true, D(2100, 2, 28)},    // by 100 only
      {D(2024, 5, 10), 0, true, D(2024, 5, 10)},
  };
  for (const MaddCase& c : cases)
    EXPECT_EQ(FT_MADD(c.from, c.months, c.keepMonthEnd), c.expected)
        << c.from.dtoc() << " + " << c.months << (c.keepMonthEnd ? " (fin de mes)" : "");
  // An empty base date gives an empty result rather than a date.
  EXPECT_TRUE(FT_MADD(expr::Date(), 3, true).isEmpty());
}

// Each cheque except the last gets total / count rounded to cents, and the last takes what
// remains, so the sum is exact. 200.00 / 3 gives 66.67 twice and 200.00 - 133.34 = 66.66 last.
// 0.05 / 10 rounds 0.005 up to 0.01 nine times and leaves -0.04, which splitTotal returns as is.
TEST(SeriesSplit, ExactCentsWithTheRestOnTheLast) {
  struct Case {
    const char* total;
    int count;
    std::vector<const char*> values;
  };
  const Case cases[] = {
      {"200.00", 3, {"66.67", "66.67", "66.66"}},
      {"2.01", 2, {"1.01", "1.00"}},
      {"100.00", 3, {"33.33", "33.33", "33.34"}},
      {"1000.00", 1, {"1000.00"}},
      {"0.05", 10, {"0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "-0.04"}},
  };
  for (const Case& c : cases) {
    const std::vector<expr::Number> got = splitTotal(N(c.total), c.count);
    ASSERT_EQ(got.size(), c.values.size()) << c.total;
    expr::Number sum;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], N(c.values[i])) << c.total << " / " << c.count << " #" << i;
      EXPECT_EQ(got[i].scale(), 2);
      sum = sum + got[i];
    }
    EXPECT_EQ(sum, N(c.total));
  }
  // A count of zero yields no cheques.
  EXPECT_TRUE(splitTotal(N("10.00"), 0).empty());
}

// A complete request; the lower-case bank shows that generation upper-cases it.
SeriesRequest request(const char* total, int count, expr::Date base) {
  SeriesRequest r;
  r.total = N(total);
  r.count = count;
  r.bank = "banco central";
  r.base = base;
  r.appliesTo = "FC00000001";
  r.code = "CLI1";
  return r;
}

TEST(SeriesGeneration, MonthlyAndEveryDays) {
  ui::ScriptedUi ui;
  // Monthly cheques start one month after the base, so 15-03 gives 15-04, 15-05 and 15-06; numbers
  // are left as eight blanks.
  auto monthly = GENERASERIE(ui, request("100.00", 3, D(2024, 3, 15)));
  ASSERT_TRUE(monthly);
  ASSERT_EQ(monthly->size(), 3u);
  const char* labels[] = {"001/003", "002/003", "003/003"};
  const expr::Date dates[] = {D(2024, 4, 15), D(2024, 5, 15), D(2024, 6, 15)};
  const char* values[] = {"33.33", "33.33", "33.34"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*monthly)[i].label, labels[i]);
    EXPECT_EQ((*monthly)[i].deposit, dates[i]);
    EXPECT_EQ((*monthly)[i].value, N(values[i]));
    EXPECT_EQ((*monthly)[i].bank, "BANCO CENTRAL");
    EXPECT_EQ((*monthly)[i].number, std::string(8, ' '));
  }
  EXPECT_EQ(seriesTotal(*monthly), N("100.00"));

  SeriesRequest r = request("50.00", 2, D(2024, 6, 1));
  // Every 15 days from 01-06 gives 16-06 and then 01-07.
  r.spacing = Spacing::EveryDays;
  r.days = 15;
  auto everyDays = GENERASERIE(ui, r);
  ASSERT_TRUE(everyDays);
  EXPECT_EQ((*everyDays)[0].deposit, D(2024, 6, 16));
  EXPECT_EQ((*everyDays)[1].deposit, D(2024, 7, 1));
  // Success writes nothing to the Ui log.
  EXPECT_TRUE(ui.log().empty());
}

TEST(SeriesGeneration, MissingDataAndTooSmallATotalAreRefused) {
  // Each mutation breaks one field of an otherwise complete request; a blank-only bank, a negative
  // total and a zero day spacing all count as missing data.
  const auto mutations = std::vector<std::function<void(SeriesRequest&)>>{
      [](SeriesRequest& r) { r.total = expr::Number(); },
      [](SeriesRequest& r) { r.total = N("-5.00"); },
      [](SeriesRequest& r) { r.count = 0; },
      [](SeriesRequest& r) { r.bank = "  "; },
      [](SeriesRequest& r) { r.base = expr::Date(); },
      [](SeriesRequest& r) { r.code = ""; },
      [](SeriesRequest& r) { r.appliesTo = ""; },
      [](SeriesRequest& r) {
        r.spacing = Spacing::EveryDays;
        r.days = 0;
      },
  };
  for (std::size_t i = 0; i < mutations.size(); ++i) {
    ui::ScriptedUi ui;
    SeriesRequest r = request("100.00", 3, D(2024, 3, 15));
    mutations[i](r);
    EXPECT_FALSE(GENERASERIE(ui, r)) << i;
    EXPECT_TRUE(ui.logContains("Para generar la serie se deben digitar todos los datos solicitados.")) << i;
    EXPECT_TRUE(ui.logContains("Atención..... Datos incompletos")) << i;
  }
  // These totals pass the data checks but split into a last cheque of 0.00 (0.01 + 0.01 + 0.00) or
  // -0.04, which GENERASERIE refuses.
  for (const auto& [total, count] : {std::pair{"0.02", 3}, std::pair{"0.05", 10}}) {
    ui::ScriptedUi ui;
    EXPECT_FALSE(GENERASERIE(ui, request(total, count, D(2024, 3, 15)))) << total;
    EXPECT_TRUE(ui.logContains("el último cheque quedaría en cero o negativo")) << total;
  }
}

// Builds an entry for CLI1 dated 31-01-2024 that applies to FC00000001, with the given rows and
// declared total.
SeriesEntry entry(std::vector<SeriesRow> rows, const char* total) {
  return {"CLI1", D(2024, 1, 31), "Ch. Postfechado", "FC00000001", N(total), std::move(rows)};
}

// The two base rows add up to 100.00 and carry numbers padded to eight characters.
TEST(SeriesValidation, RefusalsBeforePosting) {
  const SeriesRow a{"001/002", "5001    ", "BANCO", D(2024, 2, 29), N("60.00")};
  const SeriesRow b{"002/002", "5002    ", "BANCO", D(2024, 3, 31), N("40.00")};
  struct Case {
    const char* name;
    SeriesEntry e;
    const char* message;  // nullptr: accepted, "" refused silently
  };
  SeriesRow noNumber = b;
  noNumber.number = "        ";
  // The unpadded "5001" still counts as a repeat of "5001    ", so numbers are compared without
  // trailing blanks.
  SeriesRow sameNumber = b;
  sameNumber.number = "5001";
  // With -40.00 the sum is 20.00 and matches the declared total, so only the positive-value rule
  // can refuse it.
  SeriesRow negative = b;
  negative.value = N("-40.00");
  SeriesEntry noCode = entry({a, b}, "100.00");
  noCode.code = "";
  const Case cases[] = {
      {"accepted", entry({a, b}, "100.00"), nullptr},
      {"initial", entry({}, "100.00"), ""},
      {"initial row", entry({SeriesRow{}}, "100.00"), ""},
      {"no number", entry({a, noNumber}, "100.00"), "Esto incluye los datos completos de los cheques."},
      {"no code", noCode, "Esto incluye los datos completos de los cheques."},
      {"repeated number", entry({a, sameNumber}, "100.00"), "El cheque número 5001 está repetido en la serie."},
      {"negative", entry({a, negative}, "20.00"), "El valor de cada cheque debe ser mayor que cero."},
      {"total differs", entry({a, b}, "100.01"), "La suma de los cheques no coincide con el Valor Total."},
  };
  for (const Case& c : cases) {
    ui::ScriptedUi ui;
    EXPECT_EQ(validateSeries(ui, c.e), c.message == nullptr) << c.name;
    // An empty message means a refusal that must leave the log empty, as with no rows or a single
    // default row.
    if (c.message && *c.message) {
      EXPECT_TRUE(ui.logContains(c.message)) << c.name;
    } else if (c.message) {
      EXPECT_TRUE(ui.log().empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace orv::cheques
