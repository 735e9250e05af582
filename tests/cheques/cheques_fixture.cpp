// The cheques tests' fixture.
#include "cheques_fixture.h"

#include <cstdio>

#include "cheques/logic/cheque_functions.h"
#include "cheques/logic/series_posting.h"

namespace orv::cheques::testing {

std::string chequeNo(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%08d", n);
  return b;
}

ChequesTest::ChequesTest() { registerChequeFunctions(*s); }

SeriesEntry ChequesTest::series(const std::string& code, const std::string& appliesTo, const char* total, int count,
                                expr::Date date, expr::Date base, int firstNumber, const std::string& bank) {
  SeriesRequest r;
  r.total = N(total);
  r.count = count;
  r.bank = bank;
  r.base = base;
  r.appliesTo = appliesTo;
  r.code = code;
  SeriesEntry e{code, date, std::string(kDetailLead) + appliesTo, appliesTo, N(total), {}};
  auto rows = GENERASERIE(ui, r);
  if (!rows) return e;
  e.rows = *rows;
  for (std::size_t i = 0; i < e.rows.size(); ++i) e.rows[i].number = chequeNo(firstNumber + static_cast<int>(i));
  return e;
}

bool ChequesTest::registerSeries(const ChequeKind& kind, const SeriesEntry& e) {
  return REGISTRSERIE(*s, kind, e);
}

}  // namespace orv::cheques::testing
