// "orvanex --check DIR": verifies every table of a folder, its memo file and
// every tag of its index files against a full scan, printing each fault; on
// a company folder also (read-only) that every product's stock
// accumulation equals what its transactions say. Exit code 0 when all is
// well, 1 when anything is wrong, 2 on bad usage.
#include <iostream>

#include "app/commands.h"
#include "expr/runtime.h"
#include "inventory/logic/stock_check.h"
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
  const inventory::StockCheckReport stock = inventory::checkStockFolder(ws, dir);
  if (stock.applicable) {
    for (const auto& d : stock.differences) std::cout << "ERROR en existencias: " << d << '\n';
    if (!stock.status) std::cout << "ERROR en existencias: " << stock.status.toString() << '\n';
    if (stock.ok())
      std::cout << "Existencias verificadas: " << stock.products << " productos, " << stock.transactions
                << " transacciones.\n";
  }
  const std::size_t stockIssues = stock.differences.size() + (stock.status ? 0 : 1);
  if (report.ok() && stockIssues == 0) {
    std::cout << "Verificación terminada sin problemas (" << report.checked.size() << " archivos).\n";
    return 0;
  }
  std::cout << "Verificación terminada: " << report.issues.size() + stockIssues << " problema(s) encontrados.\n";
  return 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--check", "--check CARPETA   verifica tablas, memos, índices y existencias de una carpeta", runCheck);

}  // namespace orv::app
