// REC_LOCK, PROTEGER, DESPROTEGER.
#include "datastore/logic/record_locks.h"

#include <thread>

#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::datastore {

using tables::Status;

namespace {

// Waits for a lock taken by `attempt`; false when it fails for another reason.
template <class Attempt, class OnBusy>
bool waitFor(Session& s, int tries, Attempt attempt, OnBusy onBusy) {
  // n counts attempts from 1, and onBusy hears "last" only when tries is positive; with tries 3,
  // attempts 1 and 2 pass false and attempt 3 passes true, while with tries 0 the wait goes on
  // until the lock is taken or fails for another reason.
  for (int n = 1;; ++n) {
    Status st = attempt();
    if (st) return true;
    if (!st.isBusy()) return false;
    if (!onBusy(tries > 0 && n >= tries)) return false;
    // The pause comes only after a busy attempt that onBusy chose to continue.
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

}  // namespace

bool REC_LOCK(Session& s, int tries) {
  tables::WorkArea* a = s.ws.current();
  if (!a) return true;
  return waitFor(s, tries, [&] { return a->lockRecord(); },
                 [&](bool last) {
                   // The final allowed attempt shows the Stop alert and gives up; each earlier
                   // busy attempt shows a warning naming the alias and retries.
                   if (last) {
                     s.ui.message("Registro no está disponible.", "Atención.....!!!", ui::Icon::Stop);
                     return false;
                   }
                   s.ui.message("Registro bloqueado en " + std::string(a->alias()) + ". Por favor espere ...",
                                "Atención.....", ui::Icon::Warning);
                   return true;
                 });
}

bool PROTEGER(Session& s, int mode) {
  tables::WorkArea* a = s.ws.current();
  if (!a) return true;
  if (mode == 0) return waitFor(s, 0, [&] { return a->lockRecord(); }, [](bool) { return true; });
  if (mode == 1) return waitFor(s, 0, [&] { return a->lockTable(); }, [](bool) { return true; });
  // Modes 2 and up make one attempt with no alert, and any failure, busy or not, gives false.
  return a->lockTable().isOk();
}

void DESPROTEGER(Session& s) {
  tables::WorkArea* a = s.ws.current();
  if (!a) return;
  Status st = a->unlockAll();
  if (!st) {
    s.log.error("DESPROTEGER " + std::string(a->alias()), st.toString());
    s.ui.message("No se pudieron grabar los cambios de " + std::string(a->alias()) + ";" + st.toString(),
                 "Error.....", ui::Icon::Stop);
  }
  // The fault point is reached whether or not the unlock succeeded.
  s.faults.point("write:unlock");
}

}  // namespace orv::datastore
