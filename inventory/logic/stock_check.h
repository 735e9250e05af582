// The company check of the stock (orvanex --check on a company folder):
// read-only, every product's OrvAcInv row is compared with what its
// transactions in OrvTrInv say, as they are recorded: the quantity totals
// QACENTRA, QACSALE and QSALDO, the value totals VACENTRA, VACSALE and
// VSALDO, and the ten warehouse quantities (the rules of post(),
// stock_row.h). Each difference is reported; so are transactions of a
// product without an accumulation row, and rows of products without
// transactions that do not stand at zero.
//
// The transactions are compared as they are: a recomputation would re-cost
// the exits and rewrite the transactions themselves, which a read-only
// check must not do; what it verifies is that the accumulation rows say
// what the transactions say.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::expr {
class Runtime;
}
namespace orv::tables {
class WorkArea;
class Workspace;
}  // namespace orv::tables
namespace orv::ui {
class Progress;
}

namespace orv::inventory {

struct StockCheckReport {
  tables::Status status;              // the check could not run to the end (a table unreadable)
  bool applicable = true;             // false: the folder holds no stock tables
  long products = 0;                  // products with transactions
  long transactions = 0;
  std::vector<std::string> differences;  // one line per difference, in Spanish
  bool ok() const { return status.isOk() && differences.empty(); }
};

// Over open areas. REQUIRES: `transactions` ordered Control1,
// `accumulations` ordered AcNoParte; neither is written.
StockCheckReport checkStock(tables::WorkArea& transactions, tables::WorkArea& accumulations,
                            ui::Progress* meter = nullptr);

// Over the files of a folder ("OrvTrInv.dbf" with "OrvTrInx.cdx",
// "OrvAcInv.dbf" with "OrvAcIx1.cdx", names matched ignoring case), opened
// read-only. Not applicable when the folder has neither table.
StockCheckReport checkStockFolder(tables::Workspace& ws, const std::filesystem::path& folder);

}  // namespace orv::inventory
