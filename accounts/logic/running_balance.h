// Running balances of the movement tables: SLD_ACUM of a movement is the
// sum of MONTO of all its counterparty's movements up to and including it,
// in "CodiNum" order (CODIGO+NUMERO; equal keys in the order the rows were
// added).
#pragma once

#include <string>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

// Rewrites SLD_ACUM of `code`'s movements from the first movement of
// document `fromNumber` (or the first one after it) to the code's last,
// starting from the SLD_ACUM of the movement before it (0 when there is
// none). Only rows whose value changes are written, each under its record
// lock (waited for). REQUIRES: `movements` in order "CodiNum", without a
// scope or filter that hides movements of the code.
tables::Status rewriteRunningBalances(datastore::Session& s, tables::WorkArea& movements, const std::string& code,
                                      const std::string& fromNumber);

// Stores a value into a field of record `recno` of `area` under the
// record's lock (waited for) and releases the lock once written.
tables::Status putLocked(datastore::Session& s, tables::WorkArea& area, std::uint32_t recno,
                         const std::string& field, const expr::Value& value);

}  // namespace orv::accounts
