// The unlimited table-lock wait of the statement's writes.
#include "statement/logic/table_wait.h"

#include <chrono>
#include <thread>

#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::statement {

bool waitTableLock(datastore::Session& s, tables::WorkArea& area) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kQuiet = std::chrono::seconds(2);
  // The timer starts at entry, so the first message appears only after kQuiet of failed attempts.
  auto lastTold = Clock::now();
  for (;;) {
    tables::Status st = area.lockTable();
    if (st) return true;
    // A failure that is not "busy" ends the wait with false. A busy lock loops with no limit.
    if (!st.isBusy()) return false;
    if (Clock::now() - lastTold >= kQuiet) {
      s.ui.message("Registro bloqueado en " + std::string(area.alias()) + ". Por favor espere ...", "Atención.....",
                   ui::Icon::Warning);
      lastTold = Clock::now();
    }
    // Each retry is spaced by the session's lockRetryWait.
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

}  // namespace orv::statement
