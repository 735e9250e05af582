// "orvanex --journal list DIR [COMPANY]" and "orvanex --journal recover DIR
// [COMPANY]": the posting journals left open in the companies of the
// installation in DIR (every company folder, or only COMPANY, e.g. EMP00001).
// "list" prints one line per journal; "recover" completes the postings
// whose process has died (docs/posting-journal.md). Exit code 0 when
// nothing is left open, 1 when a journal is still running or could not be
// completed, 2 on bad usage.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "datastore/logic/journal_file.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

// The company folders (names) of the installation that hold journals.
std::vector<std::string> companiesWithJournals(const fs::path& dir, const std::string& only) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    const std::string name = it->path().filename().string();
    if (!only.empty() && name != only) continue;
    if (!datastore::journalFiles(it->path()).empty()) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int runJournal(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3 || (args[0] != "list" && args[0] != "recover")) {
    std::cerr << "uso: orvanex --journal list|recover CARPETA [EMPRESA]\n";
    return 2;
  }
  const fs::path dir = args[1];
  if (!fs::is_directory(dir)) {
    std::cerr << "orvanex: no existe la carpeta " << dir.string() << '\n';
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  ui.setEcho(true);
  datastore::Session s{rt, ws, ui, dir};
  registerStandardFunctions(rt);
  registerSessionFunctions(s);  // the subsystems' rebuilds complete their postings
  int open = 0;
  for (const std::string& company : companiesWithJournals(s.programDir, args.size() > 2 ? args[2] : "")) {
    const std::string camino = company + "\\";
    if (args[0] == "list") {
      for (const std::string& line : datastore::listCompanyJournals(s, camino)) {
        std::cout << line << '\n';
        ++open;
      }
      continue;
    }
    rt.vars().set("G_CAMINO", expr::Value(camino));
    datastore::PUBLIBASES(s);
    datastore::RecoveryReport r = datastore::recoverCompanyPostings(s, camino);
    for (const std::string& line : r.lines) std::cout << line << '\n';
    open += r.running + r.failed;
  }
  if (open == 0) std::cout << "No quedan contabilizaciones pendientes.\n";
  return open == 0 ? 0 : 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--journal", "--journal list|recover CARPETA [EMPRESA]   diarios de contabilización abiertos",
                     runJournal);

}  // namespace orv::app
