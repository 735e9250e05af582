// ABRIR, USADA, GETNEWALIAS and the INDICES bookkeeping.
#include "datastore/logic/open_table.h"

#include <cstdio>
#include <thread>

#include "datastore/logic/file_names.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::datastore {

using tables::Result;
using tables::Status;
using tables::WorkArea;

namespace {

// Number of one-space entries INDICES is created with; setIndicesEntry appends more when a higher
// work area number is stored.
constexpr int kInitialIndices = 15;

// Looks INDICES up and, when it is missing or holds something other than an array, declares it
// public as 15 one-space texts, so every caller can dereference the returned array without
// checking.
expr::Value* indicesValue(Session& s) {
  expr::Value* v = s.rt.vars().lookup("INDICES");
  if (!v || !v->isArray()) {
    s.rt.vars().declarePublic("INDICES", expr::Value::array(expr::Array(kInitialIndices, expr::Value(" "))));
    v = s.rt.vars().lookup("INDICES");
  }
  return v;
}

// Stores `text` at the 1-based work area number, first padding with " " entries; for example, area
// 18 on a 15-entry array appends three blanks and then writes element 17.
void setIndicesEntry(Session& s, int area, const std::string& text) {
  expr::Array& a = *indicesValue(s)->array();
  while (static_cast<int>(a.size()) < area) a.push_back(expr::Value(" "));
  a[static_cast<std::size_t>(area - 1)] = expr::Value(text);
}

// Joins with single spaces: {"a.cdx","b.cdx"} gives "a.cdx b.cdx", and an empty list gives "".
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ' ';
    out += n;
  }
  return out;
}

// Beeps twice and warns, then makes the area already holding the alias current at its first
// record.
void aliasInUse(Session& s, std::string_view alias) {
  s.ui.tones({{1000, 120}, {1000, 120}});
  s.ui.message("Atención..... Alias   << " + std::string(alias) + " >>   ya está en uso.....", "Atención.... Error",
                ui::Icon::Warning);
  if (WorkArea* a = s.ws.find(alias)) {
    s.ws.select(a->number());
    a->goTop();
  }
}

// Only the answer "S" counts as a retry; any other answer ends the open with Busy.
bool askRetry(Session& s, std::string_view file) {
  ui::KBBELL(s.ui);
  return ui::DECIS(s.ui, "FICHERO " + trimRight(NAME(file)) + " NO ESTA DISPONIBLE. ¿ Desea reintentar ?") == "S";
}

}  // namespace

// The dot is looked for in what QUITAR_CAM returns, but the result is always built from the
// untouched `file`, so "Prueba" becomes "Prueba.dbf" and "a.txt" stays as given.
std::string withTableExtension(std::string_view file) {
  std::string name = QUITAR_CAM(file);
  if (name.find('.') != std::string::npos) return std::string(file);
  return std::string(file) + ".dbf";
}

void initIndices(Session& s) { indicesValue(s); }

// Returns empty for an area outside 1..size or for an entry that is not text.
std::string indicesEntry(Session& s, int area) {
  const expr::Array& a = *indicesValue(s)->array();
  if (area < 1 || area > static_cast<int>(a.size())) return {};
  const expr::Value& v = a[static_cast<std::size_t>(area - 1)];
  return v.isText() ? v.text() : std::string();
}

bool USADA(Session& s, std::string_view alias) { return s.ws.find(trimBoth(alias)) != nullptr; }

// The counter moves on before formatting, and the printed value is counter + 1: with the counter
// at 0 before the call, it becomes 1 and the result is prefix + "0002".
std::string GETNEWALIAS(Session& s, std::string_view prefix) {
  ++s.aliasCounter;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04ld", s.aliasCounter + 1);
  return std::string(prefix) + digits;
}

// The alias is checked before any path is resolved, and every index text is resolved before the
// open, so a refused or escaping index path fails without opening the table.
Result<WorkArea*> openTable(Session& s, const OpenRequest& req) {
  const std::string alias = trimBoth(req.alias);
  if (USADA(s, alias)) {
    aliasInUse(s, alias);
    return Status::invalid("el alias " + alias + " ya está en uso");
  }
  auto path = resolvePath(s, withTableExtension(req.file));
  if (!path) return path.status();
  tables::OpenOptions opt;
  opt.share = req.exclusive ? tables::ShareMode::Exclusive : tables::ShareMode::Shared;
  opt.readOnly = req.readOnly;
  for (const std::string& ix : req.indexes) {
    auto ixPath = resolvePath(s, ix);
    if (!ixPath) return ixPath.status();
    opt.indexes.push_back(ixPath->string());
  }
  // Each round makes two attempts into the lowest free area, sleeping openRetryWait after each
  // busy one, including the second; a failure that is not busy returns at once, and after a round
  // the user is asked again or the open ends with Busy.
  for (;;) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto area = s.ws.open(path->string(), alias, opt, s.ws.lowestFree());
      if (area) {
        // INDICES keeps the index texts as the caller wrote them, not the resolved paths, and is
        // left untouched when no index was given.
        if (!req.indexes.empty()) setIndicesEntry(s, (*area)->number(), joined(req.indexes));
        return *area;
      }
      if (!area.status().isBusy()) return area.status();
      std::this_thread::sleep_for(s.openRetryWait);
    }
    if (!req.askOnBusy || !askRetry(s, req.file)) return Status::busy(path->string() + " no está disponible");
  }
}

bool ABRIR(Session& s, std::string_view alias, std::string_view file, std::string_view mode,
           const std::vector<std::string>& indexes) {
  OpenRequest req;
  req.alias = std::string(alias);
  req.file = std::string(file);
  // After trimming, any mode starting with "e" or "E" is exclusive; an empty mode opens shared.
  req.exclusive = startsWithIgnoreCase(trimBoth(mode), "E");
  req.indexes = indexes;
  auto area = openTable(s, req);
  if (area) return true;
  const Status& st = area.status();
  // Busy was already handled by the retry question, and the alias case was already warned by
  // aliasInUse. Only other failures get the "Error....." message here.
  bool told = st.isBusy() || (st.code() == Status::Code::Invalid && USADA(s, trimBoth(alias)));
  if (!told)
    s.ui.message("No se pudo abrir " + trimBoth(file) + ";" + st.toString(), "Error.....", ui::Icon::Stop);
  return false;
}

}  // namespace orv::datastore
