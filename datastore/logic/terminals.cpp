// kbUsers: VERIFUSUA, GNEXIT, entering and leaving a company, presence locks.
#include "datastore/logic/terminals.h"

#include <filesystem>
#include <thread>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::datastore {

using tables::Status;
using tables::WorkArea;

namespace {

constexpr const char* kPresenceFile = "kbActivo.lck";

std::string fieldText(WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

std::string rowTerminal(WorkArea& a) {
  std::string t = trimRight(fieldText(a, "TERMINAL"));
  while (!t.empty() && (t.back() == '\\' || t.back() == '/')) t.pop_back();
  return upperAscii(t);
}

// Positions on the row of `id`; false (at eof) when there is none.
bool findRow(WorkArea& a, const std::string& id) {
  for (a.goTop(); !a.eof(); a.skip(1))
    if (rowTerminal(a) == id) return true;
  return false;
}

bool flag(Session& s, const char* name, bool fallback) {
  const expr::Value* v = s.rt.vars().find(name);
  return (v && v->isLogical()) ? v->logical() : fallback;
}

// Sets ACTIVO of the current row when its lock is obtained at the first attempt.
void setActivo(WorkArea& a, const char* value) {
  if (!a.lockRecord()) return;
  a.put("ACTIVO", expr::Value(value));
  a.unlockAll();
}

std::string presencePath(Session& s, const std::string& camino, const std::string& terminalId) {
  auto p = resolvePath(s, camino + terminalId + "\\" + kPresenceFile);
  return p ? p->string() : std::string();
}

void takePresence(Session& s) {
  std::string path = presencePath(s, s.companyFolder(), s.terminalId());
  s.presence.reset();
  if (path.empty() || s.terminalId().empty()) return;
  if (!makeFolder(std::filesystem::path(path).parent_path())) return;
  for (int attempt = 0; attempt < 50; ++attempt) {
    auto f = std::filesystem::exists(path) ? tables::File::open(path, true, tables::ShareMode::Exclusive)
                                           : tables::File::create(path, false);
    if (f) {
      s.presence = std::make_unique<tables::File>(std::move(*f));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  s.log.note("presencia de la terminal", "no se pudo tomar " + path);
}

}  // namespace

Presence terminalPresence(Session& s, const std::string& camino, const std::string& terminalId) {
  std::string path = presencePath(s, camino, terminalId);
  if (path.empty() || !std::filesystem::exists(path)) return Presence::Unknown;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto f = tables::File::open(path, false, tables::ShareMode::Shared);
    if (f) return Presence::Gone;
    if (!f.status().isBusy()) return Presence::Unknown;
  }
  return Presence::Alive;
}

namespace {

// Whether another terminal is "S" in the current company and still alive
// (told to the user); kNoSemaphore when the activity table cannot be read.
int othersActive(Session& s) {
  AreaKeeper keep(s.ws);
  const std::string camino = s.companyFolder();
  auto area = openTable(s, {"Tmp", camino + "kbUsers", false, {}, true});
  if (!area) return area.status().isNotFound() ? 0 : kNoSemaphore;
  WorkArea& a = **area;
  AreaCloser close(s.ws, a.number());
  const std::string own = s.terminalId();
  for (a.goTop(); !a.eof(); a.skip(1)) {
    const std::string id = rowTerminal(a);
    if ((!own.empty() && startsWithIgnoreCase(id, own)) || trimBoth(fieldText(a, "ACTIVO")) != "S") continue;
    if (terminalPresence(s, camino, id) == Presence::Gone) {
      s.log.note("VERIFUSUA", "la terminal " + id + " terminó sin salir de la empresa");
      continue;
    }
    s.ui.message("Por favor reintente más tarde.;En el momento hay Usuarios usando el Sistema.", "Atención.....",
                 ui::Icon::Warning);
    return kOthersActive;
  }
  return 0;
}

}  // namespace

int VERIFUSUA(Session& s) {
  if (int busy = othersActive(s)) return busy;
  const int handle = SEMLOCK(s, 5);
  if (handle == kNoSemaphore) return handle;
  // A terminal entering the company announces itself before it looks at the
  // semaphore: one that slipped in between the look above and the lock is
  // seen now.
  if (int busy = othersActive(s)) {
    SEMUNLOCK(s, handle);
    return busy;
  }
  return handle;
}

bool markTerminalActive(Session& s) {
  AreaKeeper keep(s.ws);
  s.ws.close("Usr");
  auto area = openTable(s, {"Usr", s.rt.vars().find("KBUSERS") ? s.rt.vars().get("KBUSERS").text()
                                                                : s.companyFolder() + "kbUsers.dbf",
                            false, {}, true});
  if (!area) return false;
  WorkArea& a = **area;
  AreaCloser close(s.ws, a.number());
  const std::string id = s.terminalId();
  bool found = findRow(a, id);
  if (!found && !id.empty()) {
    found = a.appendBlank().isOk() && a.put("TERMINAL", expr::Value(id)).isOk();
    a.unlockAll();
  }
  if (found) setActivo(a, "S");
  a.commit();
  takePresence(s);
  return true;
}

void markTerminalInactive(Session& s, const std::string& camino, const std::string& terminalId) {
  AreaKeeper keep(s.ws);
  if (s.ws.find("Tmp")) return;
  auto area = openTable(s, {"Tmp", camino + "kbUsers.dbf", false, {}, true});
  if (!area) return;
  AreaCloser close(s.ws, (*area)->number());
  if (findRow(**area, upperAscii(terminalId))) setActivo(**area, "N");
  (*area)->commit();
}

void GNEXIT(Session& s) {
  if (!flag(s, "LSELEEMPRE", false) || flag(s, "LERRORINIC", false)) return;
  AreaKeeper keep(s.ws);
  const expr::Value* kb = s.rt.vars().find("KBUSERS");
  const std::string path = (kb && kb->isText()) ? kb->text() : s.companyFolder() + "kbUsers.dbf";
  bool opened = false;
  if (!s.ws.find("Usr")) {
    auto area = openTable(s, {"Usr", path, false, {}, true});
    if (!area) return;
    opened = true;
  }
  WorkArea* a = s.ws.find("Usr");
  if (findRow(*a, s.terminalId())) setActivo(*a, "N");
  a->commit();
  if (opened) s.ws.close(a->number());
  s.presence.reset();
}

}  // namespace orv::datastore
