// "orvanex --check RUTA": verifies tables, their memo files and every tag of
// their index files against a full scan, printing each fault. RUTA is one
// table (with its memo and the index files of its folder that belong to
// it), a folder (every table in it), or an installation (the program
// directory's tables, template tables included, and every company folder
// in it). Exit code 0 when all is well, 1 when anything is wrong, 2 on bad
// usage or a path that does not exist. On a company folder (alone or in an
// installation) it also verifies, read-only, that every product's stock
// accumulation equals what its transactions say.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

#include "app/commands.h"
#include "companies/logic/company_register.h"
#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/index_definitions.h"
#include "expr/runtime.h"
#include "inventory/logic/stock_check.h"
#include "tables/integrity.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

// What the structure catalogue and the index definitions tell of an
// installation's files: the dBase tables whose names do not end in .dbf
// (the program directory's own, ContEmpr.Ini, Saclaves.Org, ..., and the
// template tables named by the structure keys, ORVCLNT.INI, ...), and the
// table each index file belongs to (so that a template with the same
// fields never takes a table's index).
tables::FolderKnowledge installationKnowledge() {
  std::set<std::string> names;
  for (const auto& e : datastore::builtinCatalog()) {
    names.insert(e.key);
    if (e.where == "programa") names.insert(e.fileName);
  }
  tables::FolderKnowledge known;
  known.otherTables.assign(names.begin(), names.end());
  for (const auto* defs : {&datastore::companyIndexDefinitions(), &datastore::otherIndexDefinitions()})
    for (const datastore::IndexDef& d : *defs)
      if (const datastore::CatalogEntry* e = datastore::findCatalogEntry(d.structureKey))
        known.indexOwners.emplace_back(d.indexFile, e->fileName);
  return known;
}

bool hasFile(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string a = it->path().filename().string(), b = name;
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::toupper(c); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::toupper(c); });
    if (a == b && it->is_regular_file(ec)) return true;
  }
  return false;
}

// The company folders (EMP + five digits) of an installation, sorted.
std::vector<fs::path> companyFolders(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec) && companies::isCompanyFolderName(it->path().filename().string()))
      out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

int runCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "uso: orvanex --check CARPETA|TABLA\n";
    return 2;
  }
  std::string path = args[0];
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) {
    std::cerr << "orvanex: no existe " << path << '\n';
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  tables::registerTableFunctions(rt, ws);
  const tables::FolderKnowledge known = installationKnowledge();
  tables::IntegrityReport report;
  if (!fs::is_directory(st)) {
    report = tables::checkTableFile(rt, path, known);
  } else if (hasFile(path, "ORVBASES.INI")) {
    // An installation: the program's tables, then every company folder.
    tables::checkFolderInto(rt, path, known, report);
    for (const fs::path& company : companyFolders(path)) tables::checkFolderInto(rt, company.string(), known, report);
  } else {
    report = tables::checkFolder(rt, path, known);
  }
  for (const auto& f : report.checked) std::cout << "Verificado: " << f << '\n';
  for (const auto& i : report.issues) std::cout << "ERROR en " << i.file << ": " << i.message << '\n';
  std::vector<fs::path> stockFolders;
  if (fs::is_directory(st)) {
    if (hasFile(path, "ORVBASES.INI"))
      stockFolders = companyFolders(path);
    else
      stockFolders.push_back(path);
  }
  std::size_t stockIssues = 0;
  for (const fs::path& folder : stockFolders) {
    const inventory::StockCheckReport stock = inventory::checkStockFolder(ws, folder.string());
    if (!stock.applicable) continue;
    const std::string where = folder.filename().string();
    for (const auto& d : stock.differences) std::cout << "ERROR en existencias de " << where << ": " << d << '\n';
    if (!stock.status) std::cout << "ERROR en existencias de " << where << ": " << stock.status.toString() << '\n';
    if (stock.ok())
      std::cout << "Existencias verificadas en " << where << ": " << stock.products << " productos, "
                << stock.transactions << " transacciones.\n";
    stockIssues += stock.differences.size() + (stock.status ? 0 : 1);
  }
  if (report.ok() && stockIssues == 0) {
    std::cout << "Verificación terminada sin problemas (" << report.checked.size() << " archivos).\n";
    return 0;
  }
  std::cout << "Verificación terminada: " << report.issues.size() + stockIssues << " problema(s) encontrados.\n";
  return 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--check",
                     "--check RUTA       verifica tablas, memos e índices de una tabla, de una carpeta o de una\n"
                     "        instalación (sus tablas y las de cada carpeta de empresa), y las\n"
                     "        existencias de cada empresa contra sus transacciones",
                     runCheck);

}  // namespace orv::app
