// "orvanex --maintain DIR COMPANY": the general maintenance of one company
// of the installation in DIR (COMPANY is its folder, e.g. EMP00001), without
// the GUI: open postings completed, tables brought to their structures,
// packed and re-indexed, as the maintenance entry of the menu does, with
// the same checks (no other terminal working in the company, the
// semaphore). Messages go to standard output. Exit code 0 when the
// maintenance ran without errors, 1 when it did not run or reported
// errors, 2 on bad usage.
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

// A company is named by its folder alone: no separators, no "." or "..".
bool plainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

int runMaintenance(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << "uso: orvanex --maintain CARPETA EMPRESA\n";
    return 2;
  }
  const fs::path dir = args[0];
  const std::string company = args[1];
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::cerr << "orvanex: no existe la carpeta " << dir.string() << '\n';
    return 2;
  }
  if (!plainFolderName(company) || !fs::is_directory(dir / company, ec) || fs::is_symlink(dir / company, ec)) {
    std::cerr << "orvanex: la empresa " << company << " no es una carpeta de " << dir.string() << '\n';
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;  // answers the opening question with "Continuar"
  ui.setEcho(true);
  datastore::Session s{rt, ws, ui, dir};
  registerStandardFunctions(rt);
  registerSessionFunctions(s);
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) {
    std::cerr << "orvanex: " << st.toString() << '\n';
    return 1;
  }
  rt.vars().declarePublic("G_CAMINO", expr::Value(company + "\\"));
  datastore::PUBLIBASES(s);
  const bool ran = datastore::AUTOMANTEN(s);
  const bool errors = ui.logContains("El mantenimiento terminó con errores");
  if (ran && !errors) std::cout << "Mantenimiento terminado.\n";
  return ran && !errors ? 0 : 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--maintain", "--maintain CARPETA EMPRESA   mantenimiento general de una empresa",
                     runMaintenance);

}  // namespace orv::app
