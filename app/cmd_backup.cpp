// "orvanex --backup DIR COMPANY DESTINATION": a backup of one company of the
// installation in DIR (COMPANY is its folder, e.g. EMP00001) into the folder
// DESTINATION as COMPANY.PK1, as the backup entry of the menu makes it: the
// company held still while it is read, the archive read back and checked,
// the copy compared with it. For scheduled backups.
//
// "orvanex --restore DIR ARCHIVE": restores ARCHIVE (EMP00001.PK1, whole or
// the first of its pieces) into the installation in DIR: over the company
// of that folder (no other terminal may be working in it), or as a new
// company registered from the data saved in the archive; the general
// maintenance of the company follows.
//
// Messages go to standard output. Exit code 0 only when the work completed,
// 1 when it did not, 2 on bad usage.
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "backup/logic/backup.h"
#include "backup/logic/restore.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "shell/logic/process_state.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

// Echoes the meter's status lines.
class PrintedMeter final : public backup::BackupMeter {
 public:
  void setStatus(const std::string& text) override {
    if (text != last_) std::cout << text << '\n';
    last_ = text;
  }
  void setFile(std::uint64_t, std::uint64_t) override {}
  void setTotal(std::uint64_t, std::uint64_t) override {}

 private:
  std::string last_;
};

// The process of one headless run over an installation, answering every
// question with its first button ("Si", "Continuar", ...) a few times.
struct Headless {
  explicit Headless(const fs::path& dir) : ws(rt), s(rt, ws, ui, dir) {
    ui.setEcho(true);
    ws.settings().hideDeleted = true;  // as the program runs
    registerStandardFunctions(rt);
    registerSessionFunctions(s);
    shell::PUBLICAR(rt);
  }
  bool prepare() {
    tables::Status st = datastore::initializeProgramDirectory(s);
    if (st) st = backup::installBackupList(s.programDir);
    if (!st) std::cerr << "orvanex: " << st.toString() << '\n';
    return st.isOk();
  }
  expr::Runtime rt;
  tables::Workspace ws;
  ui::ScriptedUi ui;
  datastore::Session s;
};

bool isFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

int runBackup(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::cerr << "uso: orvanex --backup CARPETA EMPRESA DESTINO\n";
    return 2;
  }
  if (!isFolder(args[0])) {
    std::cerr << "orvanex: no existe la carpeta " << args[0] << '\n';
    return 2;
  }
  if (!isFolder(args[2])) {
    std::cerr << "orvanex: no existe la carpeta de destino " << args[2] << '\n';
    return 2;
  }
  Headless h(args[0]);
  if (!h.prepare()) return 1;
  PrintedMeter meter;
  return backup::backupCompany(h.s, args[1], fs::absolute(args[2]).string(), meter) ? 0 : 1;
}

int runRestore(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << "uso: orvanex --restore CARPETA ARCHIVO\n";
    return 2;
  }
  if (!isFolder(args[0])) {
    std::cerr << "orvanex: no existe la carpeta " << args[0] << '\n';
    return 2;
  }
  std::error_code ec;
  if (!fs::is_regular_file(args[1], ec)) {
    std::cerr << "orvanex: no existe el archivo " << args[1] << '\n';
    return 2;
  }
  Headless h(args[0]);
  if (!h.prepare()) return 1;
  PrintedMeter meter;
  const auto outcome = backup::restoreArchive(h.s, fs::absolute(args[1]), meter);
  return outcome == backup::RestoreOutcome::Restored ? 0 : 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--backup", "--backup CARPETA EMPRESA DESTINO   copia de seguridad de una empresa", runBackup);
ORV_HEADLESS_COMMAND("--restore", "--restore CARPETA ARCHIVO   restaura una empresa desde su copia", runRestore);

}  // namespace orv::app
