// Registration of the backup routines.
#include "backup/logic/backup_functions.h"

#include <algorithm>

#include "backup/logic/backup.h"
#include "backup/logic/backup_screens.h"
#include "backup/logic/file_list.h"
#include "backup/logic/restore.h"
#include "backup/logic/sounds.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "ui/ui.h"

namespace orv::backup {

namespace fs = std::filesystem;
using datastore::Session;
using expr::Value;

namespace {

// The meter of the MSGMETER a script runs inside, when there is one.
class ScriptMeter final : public BackupMeter {
 public:
  // The session's script meter may be null when no MSGMETER is running. Every call checks it, so
  // the routines run the same either way. The meter is set to 1000 steps.
  explicit ScriptMeter(Session& s) : p_(s.scriptMeter) {
    if (p_) p_->setTotal(1000);
  }
  void setStatus(const std::string& text) override {
    if (p_) p_->setText(text);
  }
  // The script meter shows only the whole work, so per-file progress is dropped.
  void setFile(std::uint64_t, std::uint64_t) override {}
  void setTotal(std::uint64_t done, std::uint64_t total) override {
    // Maps progress to per-mille. For example, 3 MB done of 12 MB gives 250, and a total of 0
    // shows the meter full.
    if (p_) p_->setValue(total == 0 ? 1000 : static_cast<long>(done * 1000 / total));
  }

 private:
  ui::Progress* p_;
};

Value textArray(const std::vector<std::string>& items) {
  expr::Array a;
  for (const std::string& i : items) a.emplace_back(i);
  return Value::array(std::move(a));
}

char modeArg(expr::Args& args) {
  // Defaults to "B" when no argument is given. Only a first letter R or r gives 'R', so
  // "restaurar" restores, while "" or "X" back up.
  const std::string m = args.has(0) ? args.text(0) : std::string("B");
  return !m.empty() && (m[0] == 'R' || m[0] == 'r') ? 'R' : 'B';
}

// A company folder argument: "EMP00001" (a trailing "\" allowed).
fs::path companyArg(Session& s, expr::Args& args, std::size_t i, std::string* camino = nullptr) {
  std::string folder = datastore::trimBoth(args.text(i));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  auto path = companies::companyFolderPath(s, folder);
  if (!path) args.fail("carpeta de empresa no válida: " + folder);
  if (camino) *camino = datastore::upperAscii(folder);
  return *path;
}

std::optional<companies::CompanyRow> registerRow(Session& s, const std::string& camino) {
  // Returns nullopt when the register cannot be opened or no row has the folder. Among duplicate
  // rows the last one wins.
  datastore::AreaKeeper keep(s.ws);
  auto reg = companies::openRegister(s);
  if (!reg) return std::nullopt;
  std::optional<companies::CompanyRow> row;
  for (const companies::CompanyRow& r : companies::readRegister(**reg))
    if (datastore::equalsIgnoreCase(r.camino, camino)) row = r;
  s.ws.close(companies::kRegisterAlias);
  return row;
}

}  // namespace

// Builds headless screens over the session's Ui.
void registerBackupFunctions(Session& s) { registerBackupFunctions(s, std::make_shared<HeadlessBackupScreens>(s.ui)); }

void registerBackupFunctions(Session& s, std::shared_ptr<BackupScreens> screens) {
  auto& f = s.rt.functions();
  Session* ss = &s;
  BackupScreens* sc = screens.get();
  // The routines hold the session and the screens by raw pointer. keep wraps a routine so that its
  // copy of the shared pointer keeps the screens alive as long as the runtime keeps that routine;
  // only the routines that use the screens are wrapped.
  auto keep = [screens](expr::Function fn) {
    return [screens, fn = std::move(fn)](expr::Runtime& rt, std::vector<Value>& a) { return fn(rt, a); };
  };
  f.add("KBCOMPRZIP", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          expr::Args args("KBCOMPRZIP", a);
          return Value(KBCOMPRZIP(*ss, *sc, modeArg(args)));
        }));
  f.add("FWBACKUP", keep([ss, sc](expr::Runtime&, std::vector<Value>&) { return Value(FWBACKUP(*ss, *sc)); }));
  f.add("FWRESTORE", keep([ss, sc](expr::Runtime&, std::vector<Value>&) { return Value(FWRESTORE(*ss, *sc)); }));
  f.add("FWBACRES", [ss](expr::Runtime&, std::vector<Value>&) { return Value(FWBACRES(*ss)); });
  // SELEMPBACK(mode): the folder picked, "NUEVA" for "&Nueva Empresa", "" when cancelled.
  f.add("SELEMPBACK", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          expr::Args args("SELEMPBACK", a);
          bool fresh = false;
          auto row = SELEMPBACK(*ss, *sc, modeArg(args), &fresh);
          return Value(!row ? std::string() : fresh ? std::string("NUEVA") : row->camino);
        }));
  f.add("SELEORIG", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          expr::Args args("SELEORIG", a);
          auto origin = SELEORIG(*ss, *sc, args.has(0) ? args.text(0) : std::string());
          return Value(origin ? *origin : std::string());
        }));
  // FSAVEBACK(folder): the save dialog for the company's last archive.
  f.add("FSAVEBACK", keep([ss, sc](expr::Runtime&, std::vector<Value>& a) {
          expr::Args args("FSAVEBACK", a);
          std::string camino;
          const fs::path dir = companyArg(*ss, args, 0, &camino);
          auto row = registerRow(*ss, camino);
          // The archive expected is the work file FCOMPRIME leaves in the company folder. Its size
          // is read from disk, and a missing file fails the call.
          Archive archive{dir / kWorkFile, ss->programDir / (camino + ".PK1"), 0, 0};
          std::error_code ec;
          archive.size = fs::file_size(archive.path, ec);
          if (ec) args.fail("no hay copia comprimida de " + camino);
          // The summary shows the register name when the company is registered and the folder name
          // otherwise, with zero files and bytes.
          return Value(FSAVEBACK(*ss, *sc, BackupSummary{row ? row->name : camino, camino, 0, 0}, archive));
        }));
  f.add("SCANDAT", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("SCANDAT", a);
    const fs::path dir = companyArg(*ss, args, 0);
    auto masks = readBackupMasks(ss->programDir);
    if (!masks) args.fail("falta archivo BACKUP.LST");
    const FileList list = SCANDAT(dir, *masks);
    std::vector<std::string> lines;
    for (const ListedFile& l : list.files) lines.push_back(l.entry);
    // Returns a two-element array: the list lines, then the total bytes as an integer number.
    return Value::array({textArray(lines), Value(expr::Number::fromInt(static_cast<std::int64_t>(list.totalBytes)))});
  });
  f.add("ATREE", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("ATREE", a);
    std::vector<std::string> tree = ATREE(companyArg(*ss, args, 0));
    // Separators are turned into backslashes in the paths handed to scripts.
    for (std::string& t : tree) std::replace(t.begin(), t.end(), '/', '\\');
    return textArray(tree);
  });
  f.add("FILESEARCH", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FILESEARCH", a);
    std::string camino;
    const fs::path dir = companyArg(*ss, args, 0, &camino);
    // The optional third argument is a subfolder resolved under the company, and it must stay
    // inside it. Without it, the search runs in the company folder itself.
    auto folder = datastore::resolvePath(*ss, camino + "\\" + (args.has(2) ? args.text(2) : std::string()));
    if (!folder || !datastore::isInside(dir, *folder)) args.fail("carpeta fuera de la empresa");
    return textArray(FILESEARCH(*folder, args.text(1)));
  });
  f.add("FCOMPRIME", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FCOMPRIME", a);
    std::string camino;
    companyArg(*ss, args, 0, &camino);
    auto row = registerRow(*ss, camino);
    if (!row) args.fail("la empresa " + camino + " no está en el registro");
    // InfoEmp.mem is written first, as in a dialog backup, so it is packed with the data. If
    // writing it fails, the routine returns .F. without packing.
    if (!writeCompanyInfo(*ss, *row)) return Value(false);
    ScriptMeter meter(*ss);
    return Value(FCOMPRIME(*ss, *row, meter).has_value());
  });
  f.add("ZIPFILES", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("ZIPFILES", a);
    auto archive = datastore::resolvePath(*ss, args.text(0));
    if (!archive) args.fail(archive.status().message());
    std::string camino;
    companyArg(*ss, args, 1, &camino);
    std::vector<std::string> files;
    // Items of the file array that are not text are skipped.
    for (const Value& v : *args.array(2))
      if (v.isText()) files.push_back(v.text());
    ScriptMeter meter(*ss);
    tables::Status st = ZIPFILES(*ss, *archive, camino, files, meter);
    // The reason for a failure goes to the session log, while the script sees only .F..
    if (!st) ss->log.error("ZIPFILES", st.toString());
    return Value(st.isOk());
  });
  f.add("FSAVEFILE", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FSAVEFILE", a);
    std::string camino;
    const fs::path dir = companyArg(*ss, args, 0, &camino);
    // Size and file count stay 0, since FSAVEFILE reads only the archive path. A negative piece
    // size is clamped to 0, which means one whole copy.
    Archive archive{dir / kWorkFile, ss->programDir / (camino + ".PK1"), 0, 0};
    const auto pieces = static_cast<std::uint64_t>(std::max<std::int64_t>(0, args.integer(2, 0)));
    ScriptMeter meter(*ss);
    return Value(FSAVEFILE(*ss, archive, camino, SaveChoice{args.text(1), pieces}, meter));
  });
  f.add("GETZIPFILES", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("GETZIPFILES", a);
    auto file = GETZIPFILES(*ss, args.text(0), args.has(1) ? datastore::trimBoth(args.text(1)) : std::string());
    return Value(file ? file->string() : std::string());
  });
  f.add("FDISKETTE", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FDISKETTE", a);
    ScriptMeter meter(*ss);
    // The pieces are joined into the work file in the program directory, using the system media.
    return Value(FDISKETTE(ss->ui, systemMedia(), fs::path(args.text(0)), ss->programDir / kWorkFile, meter));
  });
  f.add("TRANSITO", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("TRANSITO", a);
    ScriptMeter meter(*ss);
    // Negative counts are clamped to 0 before they reach the meter.
    TRANSITO(meter, args.text(0), static_cast<std::uint64_t>(std::max<std::int64_t>(0, args.integer(1, 0))),
             static_cast<std::uint64_t>(std::max<std::int64_t>(0, args.integer(2, 0))));
    return Value();
  });
  f.add("RESTNMCOM", [ss](expr::Runtime&, std::vector<Value>&) {
    // The count of registered companies is returned as an integer number.
    return Value(expr::Number::fromInt(RESTNMCOM(*ss)));
  });
  f.add("MSGBEEP", [ss](expr::Runtime&, std::vector<Value>&) {
    MSGBEEP(ss->ui);
    return Value();
  });
}

}  // namespace orv::backup
