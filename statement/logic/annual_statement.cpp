// The annual statement's lines and the series of its graphs.
#include "statement/logic/annual_statement.h"

#include <algorithm>

namespace orv::statement {

using expr::Number;

Number StatementLine::total() const {
  // The sum starts from a two-decimal zero and adds every month, so a line of zeros totals 0.00.
  Number sum = Number::fromScaled(0, 2);
  for (const Number& n : months) sum = sum + n;
  return sum;
}

namespace {

MonthAmounts zeros() {
  MonthAmounts z;
  z.fill(Number::fromScaled(0, 2));
  return z;
}

}  // namespace

std::vector<StatementLine> statementLines(const std::vector<GeneratedRowData>& generated,
                                          const std::vector<ConceptRow>& concepts, Column which) {
  const bool pg = which == Column::Statement;
  std::vector<StatementLine> lines;
  for (const GeneratedRowData& g : generated) {
    // A generated row is kept only when its tipo's second character is 'P' for the statement or
    // 'F' for the cash flow; a first character '1' makes it income. For example "1P" becomes
    // "1IP1" and "2F" becomes "2OF1"; shorter tipos are skipped.
    if (g.tipo.size() < 2 || g.tipo[1] != (pg ? 'P' : 'F')) continue;
    const bool income = g.tipo[0] == '1';
    lines.push_back({g.name, pg ? (income ? "1IP1" : "1OP1") : (income ? "2IF1" : "2OF1"), g.months});
  }
  // Every concept appears in both lists, with its PG months in the statement and its FC months in
  // the cash flow.
  for (const ConceptRow& c : concepts) {
    const bool income = isIncome(c.tipo);
    lines.push_back({c.name, pg ? (income ? "1IP9" : "1OP9") : (income ? "2IF9" : "2OF9"),
                     pg ? c.statement : c.cashFlow});
  }
  // The total is built before its own line is appended, so it is not counted in itself. For
  // example income 100 and outflow 30 in a month give 70.
  MonthAmounts total = zeros();
  for (const StatementLine& l : lines)
    for (std::size_t m = 0; m < total.size(); ++m)
      total[m] = l.isIncome() ? total[m] + l.months[m] : total[m] - l.months[m];
  lines.push_back({pg ? kResultLine : kCashBalanceLine, pg ? "9OP9" : "9OF9", total});
  // '1' < '2' < '9' and 'I' < 'O' put incomes first, then outflows, then the total; stable_sort
  // keeps the read order within one code.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StatementLine& a, const StatementLine& b) { return a.code < b.code; });
  return lines;
}

tables::Result<AnnualStatement> readAnnualStatement(datastore::Session& s, int year) {
  auto generated = readGeneratedRows(s);
  if (!generated) return generated.status();
  auto concepts = readConcepts(s);
  if (!concepts) return concepts.status();
  AnnualStatement a;
  a.year = year;
  a.statement = statementLines(*generated, *concepts, Column::Statement);
  a.cashFlow = statementLines(*generated, *concepts, Column::CashFlow);
  return a;
}

GraphSeries graphSeries(const std::vector<StatementLine>& lines, Column which) {
  const std::string in = which == Column::Statement ? "1I" : "2I";
  const std::string out = which == Column::Statement ? "1O" : "2O";
  GraphSeries g{zeros(), zeros(), zeros()};
  for (const StatementLine& l : lines) {
    const std::string head = l.code.substr(0, 2);
    for (std::size_t m = 0; m < g.incomes.size(); ++m) {
      if (head == in) g.incomes[m] = g.incomes[m] + l.months[m];
      if (head == out) g.outflows[m] = g.outflows[m] + l.months[m];
      // Lines are sorted, so by the time the "9O" total line is reached every income and outflow
      // line has been added; lines after it do not change the results.
      if (head == "9O") g.results[m] = g.incomes[m] - g.outflows[m];
    }
  }
  return g;
}

std::string graphTitle(Column which, int year) {
  return (which == Column::Statement ? "P y G año " : "Flujo de Caja ") + std::to_string(year);
}

}  // namespace orv::statement
