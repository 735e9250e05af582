// What the cheques tests share: the accounts tests' company (a copy of a
// prepared installation with EMP00001) with the cheques' routines
// registered, and helpers that build and post series.
#pragma once

#include <string>
#include <vector>

#include "accounts_fixture.h"
#include "cheques/logic/cheque_kind.h"
#include "cheques/logic/series.h"

namespace orv::cheques::testing {

using accounts::testing::D;
using accounts::testing::N;

class ChequesTest : public accounts::testing::AccountsTest {
 protected:
  ChequesTest();

  // A series of `count` cheques of `total` split evenly, numbered from
  // `firstNumber` upwards, monthly from `base`, registered on `date`.
  SeriesEntry series(const std::string& code, const std::string& appliesTo, const char* total, int count,
                     expr::Date date, expr::Date base, int firstNumber, const std::string& bank = "BANCO UNO");
  // REGISTRSERIE of such a series; true when posted.
  bool registerSeries(const ChequeKind& kind, const SeriesEntry& e);
};

// "00000123" for 123.
std::string chequeNo(int n);

}  // namespace orv::cheques::testing
