// The figures of one month of the monthly screen (CUENTASPYG): what the
// transactions of the month give (ACTESTPYG), the sums of the concepts'
// amounts of the month, and the totals (ACTSAYSPYG):
//
//   subtotal statement  = sales - cost of sales
//   subtotal cash flow  = cash sales + collections - outflows
//   income total        = subtotal + concept incomes      (one per column)
//   expense total       = concept expenses
//   result              = income total - expense total
//
// Nothing of it is stored: it is computed each time it is asked for.
#pragma once

#include <functional>

#include "expr/value.h"
#include "statement/logic/concept_plan.h"
#include "statement/logic/statement_months.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

struct TransactionFigures {
  expr::Number sales, cost;                       // "P y G"
  expr::Number cashSales, collections, outflows;  // "Flujo"
  expr::Number subtotal(Column c) const;
};

struct MonthlyFigures {
  int year = 0;
  int month = 0;
  TransactionFigures tx;
  ConceptSums concepts;

  expr::Number conceptIncomes(Column c) const;
  expr::Number conceptExpenses(Column c) const;
  expr::Number incomeTotal(Column c) const;
  expr::Number expenseTotal(Column c) const;
  expr::Number result(Column c) const;
};

// ACTESTPYG(date): the transaction figures of the month containing `date`
// (its first to its last day). `tick` runs every 500 records read.
tables::Result<TransactionFigures> ACTESTPYG(datastore::Session& s, expr::Date date,
                                             const std::function<void()>& tick = {});

// Everything the monthly screen shows for the month of `date`.
tables::Result<MonthlyFigures> monthlyFigures(datastore::Session& s, expr::Date date,
                                              const std::function<void()>& tick = {});
// The totals over figures already computed and the concepts as they stand.
MonthlyFigures withConcepts(int year, int month, const TransactionFigures& tx, const std::vector<ConceptRow>& rows);

}  // namespace orv::statement
