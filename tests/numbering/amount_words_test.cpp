// STRNUMEROS: every example the system's documentation gives, plus the
// limits chosen here (negative amounts, the largest amount).
#include <gtest/gtest.h>

#include "expr/runtime.h"
#include "numbering/logic/amount_words.h"

namespace orv::numbering {
namespace {

std::string words(const char* amount) { return amountInWords(*expr::Number::parse(amount)); }

std::string trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST(AmountInWords, Examples) {
  const std::pair<const char*, const char*> cases[] = {
      {"1234567.89", "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE CON 89/100"},
      {"21000", "VEINTIUN MIL CON 00/100"},
      {"1000", "UN MIL CON 00/100"},
      {"2500000000.10", "DOS BILLONES QUINIENTOS MILLONES CON 10/100"},
      {"0", "00/100"},
      {"100", "CIEN CON 00/100"},
      {"101", "CIENTO UNO CON 00/100"},
      {"115", "CIENTO QUINCE CON 00/100"},
      {"16", "DIECISEIS CON 00/100"},
      {"21", "VEINTIUNO CON 00/100"},
      {"1000000", "UN MILLON CON 00/100"},
      {"2000000", "DOS MILLONES CON 00/100"},
      {"35.5", "TREINTA Y CINCO CON 50/100"},
      {"1000000000", "UN BILLON CON 00/100"},
      {"20", "VEINTE CON 00/100"},
      {"10", "DIEZ CON 00/100"},
      {"530", "QUINIENTOS TREINTA CON 00/100"},
      {"101000", "CIENTO UN MIL CON 00/100"},
      {"99999999999.99",
       "NOVENTA Y NUEVE BILLONES NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL "
       "NOVECIENTOS NOVENTA Y NUEVE CON 99/100"},
      {"0.005", "01/100"},
      {"-12", "MENOS DOCE CON 00/100"},
  };
  for (const auto& [amount, expected] : cases) {
    std::string w = words(amount);
    EXPECT_EQ(trimmed(w), expected) << amount;
    EXPECT_EQ(w.size(), 160u) << amount;
  }
}

TEST(AmountInWords, RegisteredAsStrnumeros) {
  expr::Runtime rt;
  registerAmountInWordsFunctions(rt);
  EXPECT_EQ(trimmed(rt.evaluate("STRNUMEROS(35.5)").text()), "TREINTA Y CINCO CON 50/100");
  EXPECT_THROW(rt.evaluate("STRNUMEROS(100000000000)"), expr::Error);
  EXPECT_THROW(rt.evaluate("STRNUMEROS('12')"), expr::Error);
}

}  // namespace
}  // namespace orv::numbering
