// The user's own concepts of other income and other expense (OrvBalan):
// saving a concept (GRABACTABAL), writing one month's amount of one concept
// (the cell edit of the monthly screen), the sums of a month, and the
// zeroing of all amounts (INICIDATPG).
//
// One rule for the kinds everywhere: TIPO "I" is an income ("Ingreso"),
// anything else an expense ("Egreso").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "statement/logic/statement_months.h"
#include "statement/logic/transaction_sums.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::statement {

inline constexpr int kConceptWidth = 40;  // CONCEPTO

bool isIncome(std::string_view tipo);
// "Ingreso" / "Egreso".
const char* kindText(std::string_view tipo);

struct ConceptRow {
  std::uint32_t recno = 0;
  std::string name;  // trimmed
  std::string tipo;
  MonthAmounts statement;  // "PG" columns
  MonthAmounts cashFlow;   // "FC" columns
};

// Every concept, in the order "Tipo" (incomes before expenses).
tables::Result<std::vector<ConceptRow>> readConcepts(datastore::Session& s);

// GRABACTABAL(mode, option, text) over an open concept table: mode 'N'
// appends a concept with every month at zero, 'M' rewrites the current row
// (its lock waited for); CONCEPTO := text, TIPO := "I" for option 1 and "O"
// for option 2. An empty text saves nothing. True when saved.
bool GRABACTABAL(datastore::Session& s, tables::WorkArea& concepts, char mode, int option, const std::string& text);

// The month's amount of concept `recno`, written alone under a fresh lock
// of the row (read again from the file when locked, so what another
// workstation wrote into the other months stays). Ok when written.
tables::Status writeConceptAmount(datastore::Session& s, tables::WorkArea& concepts, std::uint32_t recno, int month,
                                  Column column, const expr::Number& amount);

// The concept sums of a month.
struct ConceptSums {
  expr::Number incomeStatement, incomeCashFlow;
  expr::Number expenseStatement, expenseCashFlow;
  int incomes = 0;
  int expenses = 0;
};
ConceptSums sumConcepts(const std::vector<ConceptRow>& rows, int month);

// INICIDATPG: two questions, then every concept's 24 month amounts set to
// zero as one posting, holding the concept table. The concepts stay. True
// when zeroed; false when either question was declined or the posting failed.
bool INICIDATPG(datastore::Session& s);
// The zeroing without its questions.
tables::Status zeroConcepts(datastore::Session& s);

}  // namespace orv::statement
