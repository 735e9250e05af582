// SUMMESESPF(mode, suffix): the rows of a concept table (CONCEPTO, TIPO
// and month columns) in thousands, for report definitions. Every amount is
// the month column divided by 1000 and rounded to units, half away from
// zero (1,499.99 gives 1; 1,500.00 gives 2; -1,500.00 gives -2).
//
//   "ENC": {CONCEPTO, TIPO, twelve values} per row, from the current row to
//          the end.
//   "CRP": "INI_INGRESOS***" when some row has TIPO "I", the "I" rows,
//          "FIN_INGRESOS***" when the table has any row; then
//          "INI_EGRESOS***" when some row has TIPO "O", the "O" rows,
//          "FIN_EGRESOS***" when the table has any row. Marker rows carry an
//          empty TIPO and twelve zeros.
//   any other mode: no rows.
// The record pointer is put back where it was.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "expr/value.h"
#include "statement/logic/statement_months.h"
#include "tables/status.h"

namespace orv::tables {
class WorkArea;
}

namespace orv::statement {

struct ThousandsRow {
  std::string name;
  std::string tipo;
  std::array<expr::Number, 12> values;
};

expr::Number inThousands(const expr::Number& amount);

tables::Result<std::vector<ThousandsRow>> SUMMESESPF(tables::WorkArea& table, const std::string& mode, Column column);

}  // namespace orv::statement
