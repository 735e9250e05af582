// Record and table locks of the current work area: REC_LOCK (waits with an
// alert per failed attempt), PROTEGER (waits silently), DESPROTEGER (writes
// what is pending and releases every lock of the area).
//
// A wait retries after a short pause (Session::lockRetryWait) instead of
// spinning, and ends with false when the lock fails for a reason other than
// another holder (no current record, a read-only table).
#pragma once

namespace orv::datastore {

struct Session;

// REC_LOCK(tries): locks the current record. tries 0 = without limit (what
// every caller passes); a positive number gives up after that many failed
// attempts with "Registro no está disponible.". True at once when the work
// area holds no table.
bool REC_LOCK(Session& s, int tries = 0);

// PROTEGER(mode): 0 waits silently for the current record's lock, 1 for the
// whole table's lock, 2 or more makes one attempt at the table lock. True at
// once when the work area holds no table.
bool PROTEGER(Session& s, int mode);

// DESPROTEGER(): writes the pending changes of the current work area and
// releases all its locks.
void DESPROTEGER(Session& s);

}  // namespace orv::datastore
