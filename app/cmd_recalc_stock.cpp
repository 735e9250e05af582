// "orvanex --recalc-stock DIR COMPANY": the recomputation of the stock of
// one company of the installation in DIR (COMPANY is its folder, e.g.
// EMP00001), without the GUI, as the menu's "&1 Recalcular Existencias"
// does it, with the same checks (no other terminal working in the company,
// the semaphore, open postings completed first). Messages go to standard
// error. Exit code 0 when the recomputation ran, 1 when it did not, 2 on
// bad usage.
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "inventory/logic/stock_recompute.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

int runRecalcStock(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << "uso: orvanex --recalc-stock CARPETA EMPRESA\n";
    return 2;
  }
  const fs::path dir = args[0];
  const std::string company = args[1];
  std::error_code ec;
  const bool plain = !company.empty() && company != "." && company != ".." &&
                     company.find_first_of("/\\:") == std::string::npos;
  if (!fs::is_directory(dir, ec) || !plain || !fs::is_directory(dir / company, ec) ||
      fs::is_symlink(dir / company, ec)) {
    std::cerr << "orvanex: la empresa " << company << " no es una carpeta de " << dir.string() << '\n';
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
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
  const bool ran = inventory::RECALEXIST(s);
  if (ran) std::cout << "Recálculo de existencias terminado.\n";
  return ran ? 0 : 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--recalc-stock", "--recalc-stock CARPETA EMPRESA   recalcula las existencias de una empresa",
                     runRecalcStock);

}  // namespace orv::app
