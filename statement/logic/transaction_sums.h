// What the posted transactions give the income statement, month by month:
// the five generated rows ("VENTAS", "VENTAS CONTADO", "COBROS",
// "COSTO VENTAS", "PAGOS/COMPRAS CONTADO") summed over a period in one
// indexed pass over each source table.
//
//   inventory transactions (order FecTraTipo, the period's dates only):
//     "FC" credit sale, "FE" cash sale:  VENTAS += PRECI_TOT, COSTO VENTAS += COSTO_TOT
//     "FE" also:                          VENTAS CONTADO += PRECI_TOT
//     "CE" cash purchase:                 PAGOS/COMPRAS CONTADO += COSTO_TOT
//   receivable movements (order FecEmi): MONTO < 0 and COMPROBA beginning
//     with "IN" (a receipt) or holding "DEPOSITO" (a cheque deposited):
//     COBROS += -MONTO
//   payable movements (order FecEmi): MONTO < 0 and COMPROBA beginning
//     with "EG" (a payment) or holding "DEPOSITO":
//     PAGOS/COMPRAS CONTADO += -MONTO
//
// Conversions into cheques ("NCCH..."), credit notes and credit invoices
// move no cash and count nowhere; dates outside the period are never read.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::ui {
class Progress;
}

namespace orv::statement {

// The generated rows, in the order they are created.
enum GeneratedRow : int { kSales = 0, kCashSales, kCollections, kCostOfSales, kOutflows, kGeneratedRows };

struct GeneratedRowName {
  const char* name;  // CONCEPTO
  const char* tipo;     // TIPO: "1P" statement income, "2P" statement outflow, "1F"/"2F" cash flow
};
const std::array<GeneratedRowName, kGeneratedRows>& generatedRows();

using MonthAmounts = std::array<expr::Number, 12>;

struct TransactionSums {
  std::array<MonthAmounts, kGeneratedRows> rows;
  long inventoryRead = 0;   // records read from each table
  long receivableRead = 0;
  long payableRead = 0;
  tables::Status status;
};

// How a long walk shows it is alive: the meter moves with the dates walked
// (cheap, no counting pass); `tick` runs every 500 records (a screen lets
// itself repaint there).
struct SumProgress {
  ui::Progress* meter = nullptr;
  std::function<void()> tick;
};

// The five rows over the dates from `first` to `last` (inclusive), each
// amount in the month of its date. The tables are opened shared under
// aliases of their own and closed again.
TransactionSums sumTransactions(datastore::Session& s, expr::Date first, expr::Date last,
                                const SumProgress& progress = {});

// The rules, one record at a time (month 1 ... 12).
void addInventoryLine(TransactionSums& sums, std::string_view tipo, int month, const expr::Number& preciTot,
                      const expr::Number& costoTot);
bool isCollection(std::string_view comproba, const expr::Number& monto);
bool isOutflowPayment(std::string_view comproba, const expr::Number& monto);

}  // namespace orv::statement
