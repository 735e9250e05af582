// "orvanex --check DIR": verifies every table of a folder, its memo file and
// every tag of its index files against a full scan, printing each fault.
// Exit code 0 when all is well, 1 when anything is wrong, 2 on bad usage.
#include <iostream>

#include "app/commands.h"
#include "expr/runtime.h"
#include "tables/integrity.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"

namespace orv::app {
namespace {

int runCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "uso: orvanex --check CARPETA\n";
    return 2;
  }
  std::string dir = args[0];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  expr::Runtime rt;
  tables::Workspace ws(rt);
  tables::registerTableFunctions(rt, ws);
  tables::IntegrityReport report = tables::checkFolder(rt, dir);
  for (const auto& f : report.checked) std::cout << "Verificado: " << f << '\n';
  for (const auto& i : report.issues) std::cout << "ERROR en " << i.file << ": " << i.message << '\n';
  if (report.ok()) {
    std::cout << "Verificación terminada sin problemas (" << report.checked.size() << " archivos).\n";
    return 0;
  }
  std::cout << "Verificación terminada: " << report.issues.size() << " problema(s) encontrados.\n";
  return 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--check", "--check CARPETA   verifica tablas, memos e índices de una carpeta", runCheck);

}  // namespace orv::app
