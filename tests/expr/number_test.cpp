// Exact decimal numbers: money sums that never drift, rounding half away
// from zero, division, the binary fallback and its way back through ROUND.
#include <gtest/gtest.h>

#include <random>

#include "expr/runtime.h"

namespace orv::expr {
namespace {

Number N(const char* text) { return *Number::parse(text); }

TEST(Number, MillionCentsSumExactly) {
  Number sum, cent = N("0.01");
  for (int i = 0; i < 1000000; ++i) sum = sum + cent;
  EXPECT_TRUE(sum.isExact());
  EXPECT_EQ(sum.toString(), "10000.00");
  EXPECT_EQ(sum, Number::fromInt(10000));
}

TEST(Number, RandomCentAmountsSumToTheIntegerTotal) {
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<std::int64_t> cents(-5000000, 5000000);
  Number sum;
  std::int64_t expected = 0;
  for (int i = 0; i < 1000000; ++i) {
    std::int64_t c = cents(rng);
    expected += c;
    sum = sum + Number::fromScaled(c, 2);
  }
  EXPECT_EQ(sum, Number::fromScaled(expected, 2));
  EXPECT_EQ(sum.scale(), 2);
}

TEST(Number, RoundsHalfAwayFromZeroExactly) {
  struct Case {
    const char* value;
    int decimals;
    const char* expected;
  } cases[] = {
      {"2.675", 2, "2.68"},   {"-2.675", 2, "-2.68"}, {"1.005", 2, "1.01"},   {"0.125", 2, "0.13"},
      {"0.124999", 2, "0.12"}, {"1234.5", 0, "1235"},  {"-0.5", 0, "-1"},      {"1250", -2, "1300"},
      {"-1249", -2, "-1200"}, {"0.0049", 2, "0.00"},  {"3", 2, "3.00"},       {"99.995", 2, "100.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N(c.value).round(c.decimals).toString(), c.expected) << c.value << " @" << c.decimals;
  }
  // A binary double holding "2.675" (really 2.67499999...) still rounds the way it reads.
  EXPECT_EQ(Number::fromDouble(2.675).round(2).toString(), "2.68");
}

TEST(Number, DivisionIsExactWhenItTerminates) {
  EXPECT_TRUE((N("1") / N("8")).isExact());
  EXPECT_EQ((N("1") / N("8")).toString(), "0.125");
  EXPECT_EQ((N("10") / N("4")).toString(), "2.50");
  EXPECT_EQ((N("10") / N("2")).toString(), "5.00");
  EXPECT_EQ((N("0.30") / N("0.1")).toString(), "3.00");
  Number third = N("1") / N("3");
  EXPECT_FALSE(third.isExact());
  EXPECT_EQ(third.toString(), "0.33");
  EXPECT_EQ(third * N("3"), N("1"));  // 1/3*3 comes back to 1
  EXPECT_EQ((third * N("3")).round(2).toString(), "1.00");
  EXPECT_TRUE((third * N("3")).round(2).isExact());
  EXPECT_THROW(N("1") / Number(), Error);
}

TEST(Number, ArithmeticCarriesDecimals) {
  EXPECT_EQ((N("1.50") + N("2.5")).toString(), "4.00");
  EXPECT_EQ((N("1.5") * N("1.25")).toString(), "1.875");
  EXPECT_EQ((N("0.1") + N("0.2")), N("0.3"));
  EXPECT_EQ((N("7") % N("3")).toString(), "1");
  EXPECT_EQ((N("-7") % N("3")).toString(), "-1");
  EXPECT_EQ(N("2").pow(N("10")).toString(), "1024");
  EXPECT_EQ(N("1.1").pow(N("2")).toString(), "1.21");
  EXPECT_EQ(N("2").pow(N("-2")).toString(), "0.25");
  EXPECT_NEAR(N("2").pow(N("0.5")).toDouble(), 1.41421356, 1e-8);
  EXPECT_EQ(N("-12.7").trunc().toString(), "-12");
  EXPECT_EQ(N("-0.001").format(2), "0.00");  // no "-0.00"
}

TEST(Number, LargeValuesFallBackToBinaryWithoutCrashing) {
  Number big = N("99999999999999999999999999999999999");  // 35 digits
  Number product = big * big;
  EXPECT_FALSE(product.isExact());
  EXPECT_GT(product.toDouble(), 1e69);
  Number tiny = N("0.000000001") * N("0.0000000001");  // 19 decimals
  EXPECT_FALSE(tiny.isExact());
  EXPECT_NEAR(tiny.toDouble(), 1e-19, 1e-30);
  EXPECT_THROW(N("10").pow(N("400")), Error);  // beyond any double
}

TEST(Number, ParsesTheFieldAndLiteralForms) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: rejected
  } cases[] = {
      {"  -12.50 ", "-12.50"}, {"+5", "5"}, {".5", "0.5"}, {"5.", "5"}, {"007", "7"},
      {"", nullptr},           {"-", nullptr}, {"1.2.3", nullptr}, {"1e3", nullptr}, {"12a", nullptr},
  };
  for (const auto& c : cases) {
    auto n = Number::parse(c.text);
    if (!c.expected) {
      EXPECT_FALSE(n.has_value()) << c.text;
    } else {
      ASSERT_TRUE(n.has_value()) << c.text;
      EXPECT_EQ(n->toString(), c.expected) << c.text;
    }
  }
}

TEST(Date, CalendarArithmeticAndTexts) {
  Date d = *Date::fromYmd(2024, 2, 28);
  EXPECT_EQ(d.plusDays(1).dtoc(), "29-02-2024");
  EXPECT_EQ(d.plusDays(2).dtos(), "20240301");
  EXPECT_EQ(Date::ctod("15-08-2008").dtos(), "20080815");
  EXPECT_EQ(Date::ctod("1/2/99").dtos(), "19990201");
  EXPECT_EQ(Date::ctod("01.02.05").dtos(), "20050201");
  EXPECT_TRUE(Date::ctod("31-02-2024").isEmpty());
  EXPECT_TRUE(Date::ctod("  -  -    ").isEmpty());
  EXPECT_EQ(Date().dtoc(), "  -  -    ");
  EXPECT_EQ(Date().dtos(), "        ");
  EXPECT_EQ(Date::fromDtos("20000101").dow(), 7);  // a Saturday
  EXPECT_FALSE(Date::fromYmd(2023, 2, 29).has_value());
  EXPECT_THROW(Date::fromYmd(9999, 12, 31)->plusDays(1), Error);
}

}  // namespace
}  // namespace orv::expr
