// A small installation with one company (EMP00001, every table made by the
// structure and index passes, the shipped sequences) and the session of one
// terminal working in it: what the numbering tests stand on.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::numbering::testing {

namespace fs = std::filesystem;

// One terminal's process state in the installation `dir`, in company EMP00001.
struct Terminal {
  Terminal(const fs::path& dir, const std::string& terminal) : s(rt, ws, ui, (fs::create_directories(dir), dir)) {
    s.lockRetryWait = std::chrono::milliseconds(1);
    rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
    rt.vars().declarePublic("USERTERMIN", expr::Value(terminal + "\\"));
    rt.vars().declarePublic("LSELEEMPRE", expr::Value(true));
    rt.vars().declarePublic("LERRORINIC", expr::Value(false));
    datastore::PUBLIBASES(s);
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

// A fresh installation under the temporary folder with company EMP00001.
inline fs::path makeInstallation(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  Terminal t(dir, "SETUP");
  if (!datastore::initializeProgramDirectory(t.s)) return {};
  datastore::makeFolder(dir / "EMP00001");
  bool ok = true;
  t.ui.runWithProgress("", "", [&](ui::Progress& p) {
    ok = datastore::INIBASES(t.s, p).completed && datastore::INDEXBASES(t.s, p).completed;
  });
  if (!ok) return {};
  auto area = t.ws.open((dir / "EMP00001" / "OrvNuDoc.dbf").string(), "NuDc",
                        {.indexes = {(dir / "EMP00001" / "OrvNuDox.cdx").string()}});
  if (!area || !(*area)->appendFrom((dir / "OrvNuDoc.dbf").string())) return {};
  t.ws.closeAll();
  return dir;
}

// NUM_INI of a code, read straight from the table.
inline std::string storedNumber(Terminal& t, const std::string& code) {
  auto area = t.ws.open(t.s.programDir.string() + "/EMP00001/OrvNuDoc.dbf", "Look");
  std::string out;
  if (!area) return "?";
  for ((*area)->goTop(); !(*area)->eof(); (*area)->skip(1))
    if ((*area)->get("T_DOCUM")->text().rfind(code, 0) == 0) out = (*area)->get("NUM_INI")->text();
  t.ws.close("Look");
  return out;
}

}  // namespace orv::numbering::testing
