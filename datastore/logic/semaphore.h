// The company's maintenance semaphore, the file "KBSemaph" in the company
// folder: SEMLOCK takes it, SEMUNLOCK releases it, SEMCHECK tells whether it
// is free.
//
// The holder keeps the file open for exclusive use (the table engine's
// share-mode lock, an open-file-description lock the kernel drops when the
// process ends) and writes "%" at byte 0 while it holds it, 0x00 when it
// lets go. The lock is what counts: a "%" left behind by a holder that died
// is stale, and the next SEMLOCK simply takes the semaphore (SEMCHECK sees
// it free), so a crashed maintenance never keeps a company reserved. While a
// holder is alive, the "%" stays visible to anyone reading the byte.
#pragma once

#include <string>

namespace orv::datastore {

struct Session;

inline constexpr int kNoSemaphore = -1;

// SEMLOCK(tries): tries (200 when 0 or less) attempts one after another;
// when all fail, asks "El Semáforo está en rojo" ("Abandonar" gives -1,
// "Seguir" starts again). Returns a handle (> 0) for SEMUNLOCK.
int SEMLOCK(Session& s, int tries = 200);
// SEMUNLOCK(handle): writes 0x00 at byte 0 and closes the file. Unknown handles are ignored.
void SEMUNLOCK(Session& s, int handle);
// SEMCHECK(): true when the semaphore of the selected company is free.
bool SEMCHECK(Session& s);

// The file-system path of the selected company's semaphore file.
std::string semaphorePath(Session& s);

}  // namespace orv::datastore
