// The figures of one month.
#include "statement/logic/monthly_figures.h"

#include "statement/logic/transaction_sums.h"

namespace orv::statement {

using expr::Number;

Number TransactionFigures::subtotal(Column c) const {
  // For example, sales 1000 and cost 600 give 400; cash sales 300 plus collections 500 less
  // outflows 200 give 600.
  return c == Column::Statement ? sales - cost : cashSales + collections - outflows;
}

Number MonthlyFigures::conceptIncomes(Column c) const {
  return c == Column::Statement ? concepts.incomeStatement : concepts.incomeCashFlow;
}
Number MonthlyFigures::conceptExpenses(Column c) const {
  return c == Column::Statement ? concepts.expenseStatement : concepts.expenseCashFlow;
}
Number MonthlyFigures::incomeTotal(Column c) const { return tx.subtotal(c) + conceptIncomes(c); }
// Only the concepts count here, because cost of sales and outflows are already taken off inside
// the subtotal.
Number MonthlyFigures::expenseTotal(Column c) const { return conceptExpenses(c); }
Number MonthlyFigures::result(Column c) const { return incomeTotal(c) - expenseTotal(c); }

tables::Result<TransactionFigures> ACTESTPYG(datastore::Session& s, expr::Date date,
                                             const std::function<void()>& tick) {
  // An empty date is rejected before any table is read.
  if (date.isEmpty()) return tables::Status::invalid("ACTESTPYG: fecha vacía");
  SumProgress progress;
  progress.tick = tick;
  const TransactionSums sums =
      sumTransactions(s, firstDay(date.year(), date.month()), lastDay(date.year(), date.month()), progress);
  if (!sums.status) return sums.status;
  const std::size_t m = static_cast<std::size_t>(date.month() - 1);
  TransactionFigures f;
  f.sales = sums.rows[kSales][m];
  f.cost = sums.rows[kCostOfSales][m];
  f.cashSales = sums.rows[kCashSales][m];
  f.collections = sums.rows[kCollections][m];
  f.outflows = sums.rows[kOutflows][m];
  return f;
}

// Lets the totals be recomputed from the given concepts without reading the transactions again.
MonthlyFigures withConcepts(int year, int month, const TransactionFigures& tx, const std::vector<ConceptRow>& rows) {
  MonthlyFigures f;
  f.year = year;
  f.month = month;
  f.tx = tx;
  f.concepts = sumConcepts(rows, month);
  return f;
}

tables::Result<MonthlyFigures> monthlyFigures(datastore::Session& s, expr::Date date,
                                              const std::function<void()>& tick) {
  // Transactions are read before the concepts; an error from either is returned and no partial
  // figures are produced.
  auto tx = ACTESTPYG(s, date, tick);
  if (!tx) return tx.status();
  auto rows = readConcepts(s);
  if (!rows) return rows.status();
  return withConcepts(date.year(), date.month(), *tx, *rows);
}

}  // namespace orv::statement
