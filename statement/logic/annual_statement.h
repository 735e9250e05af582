// The annual statement (ESTADIPYG): two lists of lines, the income
// statement and the cash flow, each line a concept with a four-character
// code and its twelve monthly amounts, ending in a total line; and the
// three monthly series of their graphs (PONESERIE1, PONESERIE2).
//
//   statement                              cash flow
//   "1IP1" generated income ("VENTAS")     "2IF1" "VENTAS CONTADO", "COBROS"
//   "1IP9" concept "I", its "PG" months    "2IF9" concept "I", its "FC" months
//   "1OP1" "COSTO VENTAS"                  "2OF1" "PAGOS/COMPRAS CONTADO"
//   "1OP9" other concepts, "PG" months     "2OF9" other concepts, "FC" months
//   "9OP9" "R E S U L T A D O"             "9OF9" "S A L D O   C A J A"
//
// The total line holds, month by month, the incomes less the outflows. The
// lines are sorted by code (lines of one code keep the order they were read
// in), so incomes come first, then outflows, then the total.
#pragma once

#include <string>
#include <vector>

#include "statement/logic/concept_plan.h"
#include "statement/logic/regeneration.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

inline constexpr const char* kResultLine = "R E S U L T A D O";
inline constexpr const char* kCashBalanceLine = "S A L D O   C A J A";

struct StatementLine {
  std::string name;
  std::string code;
  MonthAmounts months;

  expr::Number total() const;
  // The code's second character: "I" income, anything else outflow (the
  // total line included).
  bool isIncome() const { return code.size() > 1 && code[1] == 'I'; }
  bool isTotal() const { return !code.empty() && code[0] == '9'; }
  // "Ingreso" / "Egreso".
  const char* kindText() const { return isIncome() ? "Ingreso" : "Egreso"; }
};

// The lines of the statement (Column::Statement) or of the cash flow.
std::vector<StatementLine> statementLines(const std::vector<GeneratedRowData>& generated,
                                          const std::vector<ConceptRow>& concepts, Column which);

struct AnnualStatement {
  int year = 0;
  std::vector<StatementLine> statement;
  std::vector<StatementLine> cashFlow;
  const std::vector<StatementLine>& lines(Column c) const { return c == Column::Statement ? statement : cashFlow; }
};

// Both lists from the rows as stored (no regeneration).
tables::Result<AnnualStatement> readAnnualStatement(datastore::Session& s, int year);

// The graph's series (PONESERIE1 / PONESERIE2): incomes = the lines whose
// code begins with "1I" ("2I"), outflows those beginning "1O" ("2O"),
// result = incomes - outflows, taken when the total line is reached.
struct GraphSeries {
  MonthAmounts incomes;
  MonthAmounts outflows;
  MonthAmounts results;
};
GraphSeries graphSeries(const std::vector<StatementLine>& lines, Column which);

// The graph's title: "P y G año 2024" / "Flujo de Caja 2024".
std::string graphTitle(Column which, int year);

}  // namespace orv::statement
