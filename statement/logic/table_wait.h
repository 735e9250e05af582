// Waiting for the lock of a whole table held by another workstation, the
// way postings wait for a record: never giving up. The first two seconds
// are waited silently (another workstation holds the statement tables for
// a moment while it writes them); a longer wait shows "Registro bloqueado
// en " + alias + ". Por favor espere ..." about every two seconds.
#pragma once

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::statement {

// False only when the lock fails for a reason other than another holder
// (a read-only table).
bool waitTableLock(datastore::Session& s, tables::WorkArea& area);

}  // namespace orv::statement
