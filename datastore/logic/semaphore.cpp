// SEMLOCK, SEMUNLOCK, SEMCHECK over the company's "KBSemaph" file.
#include "datastore/logic/semaphore.h"

#include <filesystem>
#include <thread>

#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"

namespace orv::datastore {

using tables::File;
using tables::Result;
using tables::Status;

namespace {

constexpr char kTaken = '%';
constexpr char kFree = '\0';

// One attempt: the file opened exclusively with "%" written at byte 0.
Result<File> tryTake(const std::string& path) {
  Result<File> f = std::filesystem::exists(path) ? File::open(path, true, tables::ShareMode::Exclusive)
                                                 : File::create(path, false);
  if (!f) return f.status();
  // Whatever byte 0 says, nobody else holds the file: a "%" there is stale.
  ORV_RETURN_IF_ERROR(f->writeAt(0, &kTaken, 1));
  ORV_RETURN_IF_ERROR(f->sync());
  return f;
}

}  // namespace

std::string semaphorePath(Session& s) {
  auto p = resolvePath(s, s.companyFolder() + "KBSemaph");
  return p ? p->string() : std::string();
}

int SEMLOCK(Session& s, int tries) {
  if (tries <= 0) tries = 200;
  const std::string path = semaphorePath(s);
  for (;;) {
    for (int left = tries; left > 0 && !path.empty(); --left) {
      auto f = tryTake(path);
      if (f) {
        int handle = s.nextSemaphoreHandle++;
        s.semaphores.emplace(handle, std::move(*f));
        return handle;
      }
      // A reader's brief look at the byte must not use up the tries at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int r = s.ui.ask("El Semáforo está en rojo", "Atención", {"Abandonar", "Seguir"}, ui::Icon::Warning);
    if (r != 1) return kNoSemaphore;
  }
}

void SEMUNLOCK(Session& s, int handle) {
  auto it = s.semaphores.find(handle);
  if (it == s.semaphores.end()) return;
  Status st = it->second.writeAt(0, &kFree, 1);
  if (st) st = it->second.sync();
  if (!st) s.log.error("SEMUNLOCK", st.toString());
  it->second.close();
  s.semaphores.erase(it);
}

bool SEMCHECK(Session& s) {
  const std::string path = semaphorePath(s);
  if (path.empty() || !std::filesystem::exists(path)) return true;
  auto f = File::open(path, false, tables::ShareMode::Shared);
  if (!f) return !f.status().isBusy() && f.status().isNotFound();
  // Open shared: nobody holds it exclusively, so a "%" found here is stale.
  return true;
}

}  // namespace orv::datastore
