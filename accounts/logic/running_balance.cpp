// Rewriting running balances from a point of an account onward.
#include "accounts/logic/running_balance.h"

#include "accounts/logic/account_kind.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::accounts {

using expr::Number;
using tables::Status;

// Writes one field of one record under its lock. If this area already holds the record's lock, or
// the table is open exclusively, it writes and flushes and leaves that lock to its owner.
// Otherwise it waits for the lock, writes, and releases the lock with unlockRecord.
Status putLocked(datastore::Session& s, tables::WorkArea& area, std::uint32_t recno, const std::string& field,
                 const expr::Value& value) {
  // "held" decides two things: whether to wait for the lock and how to finish. A lock the caller
  // already had is never released here.
  const bool held = area.isLocked(recno) || area.exclusive();
  if (!held && !waitRecordLock(s, area, recno))
    return Status::ioError(std::string(area.alias()) + ": no se pudo bloquear el registro " + std::to_string(recno));
  // The area moves only when it is not already on the record, so a caller walking the table keeps
  // its position when the record is the current row.
  if (area.recno() != recno || area.eof()) ORV_RETURN_IF_ERROR(area.goTo(recno));
  ORV_RETURN_IF_ERROR(area.put(field, value));
  if (held) return area.flush();
  return area.unlockRecord(recno);
}

Status rewriteRunningBalances(datastore::Session& s, tables::WorkArea& movements, const std::string& code,
                              const std::string& fromNumber) {
  const std::string key = codeKey(code);
  // The seek argument "true" lets a missing document number land on the next key of the same code,
  // as the header's "or the first one after it" requires.
  auto hit = movements.seek(expr::Value(key + numberKey(fromNumber)), true);
  if (!hit) return hit.status();
  // Stopping at end of file or on another CODIGO means the code has no movements at or after the
  // document, so there is nothing to rewrite.
  if (movements.eof() || textOf(movements, "CODIGO") != key) return Status::ok();
  const std::uint32_t start = movements.recno();
  Number balance;
  // Steps back one row to pick up the previous movement's SLD_ACUM. The balance stays 0 when the
  // step hits the top, does not move off the start row, or reaches another code.
  ORV_RETURN_IF_ERROR(movements.skip(-1));
  if (!movements.bof() && movements.recno() != start && textOf(movements, "CODIGO") == key)
    balance = numberOf(movements, "SLD_ACUM");
  ORV_RETURN_IF_ERROR(movements.goTo(start));
  while (!movements.eof() && textOf(movements, "CODIGO") == key) {
    // Example: a previous SLD_ACUM of 100.00, then MONTO -30.00 and 50.00, gives running balances
    // of 70.00 and 120.00.
    balance = money(balance + numberOf(movements, "MONTO"));
    if (!(numberOf(movements, "SLD_ACUM") == balance)) {
      const std::uint32_t recno = movements.recno();
      ORV_RETURN_IF_ERROR(putLocked(s, movements, recno, "SLD_ACUM", expr::Value(balance)));
    }
    ORV_RETURN_IF_ERROR(movements.skip(1));
  }
  return Status::ok();
}

}  // namespace orv::accounts
