// The product card's kardex and statistics pages without their widgets:
// which rows the kardex area shows (the product's transactions in Control1
// order, limited by index ranges, never by a filter over the whole table),
// the period label, the columns of a row, the footers (SUMENTSAL), the
// filter dialog's rules (SELEFILTR1), the years and monthly sums of the
// statistics (PUTANIOS, SUMENTSAL2 / ACUMXMES2), the statistics list's
// limits (FILTRMES), the text under the kardex (PONETERCERO), the cost
// popup (DATOSADIC) and the reprint of an inventory document (REIMPRINV).
//
// Every routine takes the OrvTrInv area it works on, ordered Control1
// (NO_PARTE + dtos(FEC_TRA) + FEC_SYS + HOR_SYS).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

struct Transaction;

// "Enero" ... "Diciembre"; "" outside 1..12.
const char* monthName(int month);
// "Ene" ... "Dic".
const char* monthAbbreviation(int month);

// The product's rows only, no filter (the page getting the focus).
tables::Status limitToProduct(tables::WorkArea& kardex, std::string_view code);
// "[" month/year of the first row " a " month/year of the last "]", or
// "[Sin movimiento]" when the area shows no row. The position is kept.
std::string periodLabel(tables::WorkArea& kardex);
std::string periodLabel(expr::Date from, expr::Date to);

// SELEFILTR1: the dates as typed (empty dates allowed) made a range: both
// empty -> today and today; only the first empty -> today; only the second
// empty -> the first.
struct KardexFilter {
  expr::Date from;
  expr::Date to;
  std::string fromWarehouse = "1";
  std::string toWarehouse = "4";
};
KardexFilter completeFilter(expr::Date from, expr::Date to, expr::Date today);
// The filter's warehouse fields: "1" ... "4"; otherwise "Bodega debe ser
// 1,2,3 ó 4" (title "Atención.....") and false.
bool checkFilterWarehouse(datastore::Session& s, std::string_view code);
// The product's rows dated within the range (an index range on Control1)
// in the warehouses between the two codes.
tables::Status applyFilter(tables::WorkArea& kardex, std::string_view code, const KardexFilter& f);

// The columns of one kardex row.
struct KardexRow {
  std::string docum;        // type (as shown: "IT" for a transfer) + " " + number
  std::string mov;          // "Cmp", "Vta", ...
  expr::Number unitValue;   // sales: round(PRECI_TOT / CANTIDAD, 2); others round(COSTO_TOT / CANTIDAD, 2)
  expr::Number entries;     // quantity of an entry, else 0
  expr::Number exits;       // quantity of an exit (adjustments as positive), else 0
  expr::Number cost;        // COSTO_TOT, negated for exits
};
KardexRow kardexRow(const Transaction& t);

// SUMENTSAL: over the rows the area shows (its scope and filter), the
// position kept.
struct KardexSums {
  long rows = 0;
  expr::Number entries;
  expr::Number exits;
  expr::Number lastQexist;
  expr::Number lastVexist;
};
KardexSums SUMENTSAL(tables::WorkArea& kardex);

// PUTANIOS(first, last): the years as four-character texts, newest first.
std::vector<std::string> PUTANIOS(int first, int last);
// The years of the product's first and last movements; the current year
// twice when it has none.
std::pair<int, int> movementYears(tables::WorkArea& area, std::string_view code, int currentYear);

// SUMENTSAL2 / ACUMXMES2: per month of the year, the quantities entered and
// the quantities taken out (adjustments by their sign, as positive amounts).
struct MonthlySums {
  std::array<expr::Number, 12> entries{};
  std::array<expr::Number, 12> exits{};
  expr::Number totalEntries;
  expr::Number totalExits;
};
MonthlySums monthlySums(tables::WorkArea& area, std::string_view code, int year);

// FILTRMES(month, kind, year): the statistics list limited to the product's
// rows of the year (month 1..12, or 0 for the whole year) and to entries
// (kind 1), exits (kind 2) or all (kind 0).
tables::Status FILTRMES(tables::WorkArea& area, std::string_view code, int month, int kind, int year);

// PONETERCERO: the supplier's name for purchases and the client's for
// sales (looked up in `clients`, an open OrvClnt; blank when unknown), the
// document's description for the inventory documents.
std::string PONETERCERO(tables::WorkArea* clients, const Transaction& t);

// DATOSADIC's values.
struct CostDetail {
  expr::Number averageCost;  // round(VEXIST / QEXIST, 6), or round(COSTO_TOT / CANTIDAD, 6) when that is 0
  expr::Number total;        // COSTO_TOT
  expr::Number invoiceDiscount;
  expr::Number itemDiscount;
};
CostDetail costDetail(const Transaction& t);

// REIMPRINV: the print action of the row's document type ("23013" entries
// and exits, "23014" transfers, "23015" adjustments; none for purchases and
// sales), with MTIPO, MNUMERO, MCODIGO (the party) and MBOD set for the
// report and the kardex area standing on the row. True when an action ran.
bool REIMPRINV(datastore::Session& s, const Transaction& t);

}  // namespace orv::inventory
