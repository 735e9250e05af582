// Taking the table locks of the source tables of a duplication.
#include "companies/logic/source_locks.h"

#include <chrono>
#include <thread>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::companies {

namespace {
// How long lockAll keeps retrying silently before it asks the user.
constexpr auto kAskAfter = std::chrono::seconds(15);
}

// Releases the locks before closing the areas this object opened.
SourceLocks::~SourceLocks() {
  unlockAll();
  for (int n : areas_) s_.ws.close(n);
}

bool SourceLocks::open(const std::string& table) {
  datastore::AreaKeeper keep(s_.ws);
  // Each table opens under a fresh alias built from "Orig". Its area number is kept for locking,
  // unlocking and closing.
  auto area = datastore::openTable(s_, {datastore::GETNEWALIAS(s_, "Orig"), table, false, {}, true});
  if (!area) return false;
  areas_.push_back((*area)->number());
  return true;
}

void SourceLocks::unlockAll() {
  for (int n : areas_)
    if (tables::WorkArea* a = s_.ws.area(n)) a->unlockAll();
}

// Each pass is all or nothing: any refusal releases every lock, waits 20 ms and starts again.
// After 15 s the user is asked, and "S" grants another 15 s.
bool SourceLocks::lockAll() {
  auto deadline = std::chrono::steady_clock::now() + kAskAfter;
  for (;;) {
    bool all = true;
    for (int n : areas_) {
      tables::WorkArea* a = s_.ws.area(n);
      // An area that no longer exists counts as a refusal, the same as a lock that is refused.
      if (!a || !a->lockTable()) {
        all = false;
        break;
      }
    }
    if (all) return true;
    // Releasing before sleeping means no other terminal is kept waiting on a partial set of locks.
    unlockAll();
    if (std::chrono::steady_clock::now() >= deadline) {
      if (ui::DECIS(s_.ui, "Las tablas de la empresa origen están en uso. ¿ Desea reintentar ?") != "S") return false;
      deadline = std::chrono::steady_clock::now() + kAskAfter;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace orv::companies
