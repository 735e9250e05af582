// The program without its GUI over one installation.
#include "app/headless_program.h"

#include <cctype>
#include <cstdlib>
#include <iostream>

#include "app/session_wiring.h"
#include "app/wiring.h"
#include "backup/logic/backup.h"
#include "companies/logic/company_selection.h"
#include "datastore/logic/program_setup.h"
#include "reports/logic/default_library.h"
#include "shell/logic/process_state.h"
#include "shell/logic/program_directory.h"
#include "shell/logic/rights.h"
#include "shell/logic/terminal_identity.h"

namespace orv::app {

namespace fs = std::filesystem;

std::string headlessTerminalCode() {
  if (const char* env = std::getenv("ORVANEX_TERMINAL"); env && *env) return env;
  return shell::defaultTerminalCode(shell::machineName()).substr(0, 9) + "CMD";
}

namespace {

// A folder that holds files but no structure catalogue is something else
// than an installation: nothing is written there.
bool foreignFolder(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec) || fs::is_empty(dir, ec)) return false;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "ORVBASES.INI") return false;
  }
  return true;
}

}  // namespace

HeadlessProgram::HeadlessProgram(const fs::path& installation) : s(rt, ws, ui, installation) {
  if (foreignFolder(s.programDir)) {
    error_ = s.programDir.string() + " no es una instalación del programa (no tiene ORVBASES.INI) ni una carpeta vacía";
    return;
  }
  tables::Status st = shell::ensureProgramDirectory(s.programDir);
  if (st) st = shell::prepareShellFiles(s.programDir);
  if (st) st = datastore::initializeProgramDirectory(s);
  if (!st) {
    error_ = st.message();
    return;
  }
  registerStandardFunctions(rt);
  registerSessionFunctions(s);
  // As the first start of the GUI does: the backup list and the shipped
  // report layouts the installation has not been offered yet.
  if (st = backup::installBackupList(s.programDir); !st) {
    error_ = st.message();
    return;
  }
  if (auto library = reports::installDefaultLibrary(s); !library) {
    error_ = "biblioteca de informes: " + library.status().message();
    return;
  }
  ws.settings().hideDeleted = true;
  shell::PUBLICAR(rt);
  shell::setCurrentRights(rt, shell::UserRights::allowAll());
  const std::string code = headlessTerminalCode();
  const auto id = shell::terminalIdentifier(code);
  if (!id) {
    error_ = "el código de terminal \"" + code + "\" no sirve: más de dos caracteres, solo letras y números";
    return;
  }
  rt.vars().set("USERBAR", expr::Value(shell::terminalDisplayName(code)));
  rt.vars().set("USERTERMIN", expr::Value(*id));
  if (!shell::prepareTerminalFolder(s.programDir.string(), *id))
    error_ = "no se pudo crear la carpeta de la terminal en " + (s.programDir / shell::kTerminalFolder).string();
}

HeadlessProgram::~HeadlessProgram() {
  if (ready()) exit_.run(s);
}

bool HeadlessProgram::selectCompany(const std::string& folder) {
  return companies::SELEEMPRESA(s, screens, folder, /*checkUser=*/false);
}

}  // namespace orv::app
