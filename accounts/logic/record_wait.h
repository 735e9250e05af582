// Waiting for a record lock held by another workstation, as postings do:
// never giving up. The first moments are waited silently (a posting of
// another workstation holds a row for milliseconds); a longer wait shows
// "Registro bloqueado en " + alias + ". Por favor espere ..." about every
// two seconds until the lock is obtained.
#pragma once

#include <cstdint>

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

// False only when the lock fails for a reason other than another holder
// (no such record, a read-only table).
bool waitRecordLock(datastore::Session& s, tables::WorkArea& area, std::uint32_t recno);

}  // namespace orv::accounts
