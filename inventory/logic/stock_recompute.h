// Rebuilding stock accumulations from the transactions:
//
// - RECALEXIST, the recomputation of the whole company ("&1 Recalcular
//   Existencias"): walks OrvTrInv once in Control1 order (per product, by
//   date, then by posting date and time), re-costs every re-costed exit at
//   the average cost of the moment (costAtAverage() of stock_row.h: 0 while
//   the product has no stock or less than none), gives the entry half of a transfer the
//   re-costed cost of its exit half, rewrites COSTO_TOT, QEXIST and VEXIST
//   of the rows that change, and writes each product's OrvAcInv row as the
//   postings would have left it after its transactions in that order
//   (post() of stock_row.h: value-only adjustments in VACENTRA / VACSALE,
//   the latest purchase only from purchases and the latest sale only from
//   sales), with CST_PROMD := round(VSALDO / QSALDO, 6). Rows of products
//   without transactions are cleared; a row already right is not written.
//   The recomputation writes absolute values, so it runs only while no
//   other terminal works in the company, holding the maintenance semaphore
//   for the whole run, after completing the postings left open.
//
// - The journal's rebuild of one product ("existencia-producto"): the row
//   recomputed from the product's transactions exactly as they are
//   recorded, in the order they were posted (FEC_SYS, HOR_SYS, record),
//   under the row's lock; transactions are not touched. It gives the row
//   the postings would have given it, so it may run any number of times.
//
// - The journal's rebuild of a product of a corrected document
//   ("existencia-producto-fecha"): the row recomputed from the product's
//   transactions as they are recorded (the correction rewrote the costs and
//   balances of those after its lines), in the order of the recomputation
//   (date, then posting stamp), with CST_PROMD := round(VSALDO / QSALDO, 6):
//   the row the live correction writes and a recomputation keeps.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "inventory/logic/stock_row.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}
namespace orv::ui {
class Progress;
}

namespace orv::inventory {

struct Transaction;

// One product's recomputation, fed its transactions in Control1 order (the
// walk of RECALEXIST, also used by a corrected document's posting): each
// step gives the transaction its cost (re-costed exits at the average of
// the moment, a transfer's entry half the cost of its exit half) and moves
// the row; finalRow() is the row as the recomputation writes it.
class ProductRecompute {
 public:
  expr::Number step(const Transaction& t);
  const StockRow& row() const { return row_; }
  StockRow finalRow() const;

 private:
  StockRow row_;
  std::map<std::string, std::deque<expr::Number>> transfers_;
};

struct RecomputeOutcome {
  tables::Status status;
  long transactions = 0;             // rows walked
  long transactionsRewritten = 0;    // rows whose COSTO_TOT, QEXIST or VEXIST changed
  long products = 0;                 // products with transactions
  long rowsWritten = 0;              // accumulation rows written (changed or cleared)
  std::vector<std::string> missing;  // products with transactions but no accumulation row
};

// The recomputation over tables of its own. REQUIRES: the caller holds the
// maintenance semaphore (or otherwise knows that nobody posts meanwhile).
// Progress total: the transactions, then the accumulation rows.
RecomputeOutcome recomputeStock(datastore::Session& s, ui::Progress* meter = nullptr);

// RECALEXIST(): VERIFUSUA (no other terminal in the company, then the
// semaphore), the postings left open completed, the recomputation in the
// window "Procesando datos" with "Procesando información. Por favor espere"
// and a bar over the transactions and the rows, the semaphore released, then
// "datos inconsistentes" once per product without an accumulation row.
// True when it ran to the end.
bool RECALEXIST(datastore::Session& s);

// INICMPACIN(): every row of the open OrvAcInv area cleared (quantities,
// values, costs and warehouses 0, dates empty, types, numbers and PROV_CLI
// blank), each under its record lock.
tables::Status INICMPACIN(datastore::Session& s, tables::WorkArea& accumulations);

// The journal's rebuild of one product (no messages; tables of its own).
tables::Status rebuildStock(datastore::Session& s, const std::string& code);
tables::Status rebuildStockByDate(datastore::Session& s, const std::string& code);

}  // namespace orv::inventory
