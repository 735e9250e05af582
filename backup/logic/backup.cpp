// KBCOMPRZIP, FWBACRES, SELEMPBACK, FWBACKUP, FCOMPRIME, ZIPFILES, FSAVEBACK, FSAVEFILE.
#include "backup/logic/backup.h"

#include <cstdlib>

#include "backup/logic/company_hold.h"
#include "backup/logic/file_list.h"
#include "backup/logic/restore.h"
#include "backup/logic/sounds.h"
#include "backup/logic/zip_archive.h"
#include "backup_list_text.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/mem_file.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::backup {

namespace fs = std::filesystem;
using companies::CompanyRow;
using datastore::Session;
using tables::Status;

namespace {

// The number of register fields copied into InfoEmp.mem. writeCompanyInfo takes fewer when the
// register has fewer fields, and never more.
constexpr int kSavedFields = 11;

// Builds the saved name of field i, counting from 1. For example, i = 1 gives "CCAMP01" and i = 11
// gives "CCAMP11", and each of these fits the 16-byte buffer.
std::string savedFieldName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "CCAMP%02d", i);
  return name;
}

// Accepts the company folder only when it resolves to a real directory that is not a symbolic
// link. On refusal the alert is shown here, so callers only have to stop.
std::optional<fs::path> companyDir(Session& s, const std::string& camino) {
  auto dir = companies::companyFolderPath(s, camino);
  std::error_code ec;
  if (!dir || fs::is_symlink(*dir, ec) || !fs::is_directory(*dir, ec)) {
    s.ui.message("No existe la carpeta de la empresa " + camino + ".", "Atención", ui::Icon::Stop);
    return std::nullopt;
  }
  return dir;
}

// The files to pack: the list of the masks, and always the saved register row.
std::optional<FileList> listFiles(Session& s, const fs::path& dir) {
  // The masks come from BACKUP.LST in the program directory. Without that file the listing fails
  // with the same alert FWBACRES gives.
  auto masks = readBackupMasks(s.programDir);
  if (!masks) {
    s.ui.message("Falta archivo BACKUP.LST", "Atención", ui::Icon::Stop);
    return std::nullopt;
  }
  FileList list = SCANDAT(dir, *masks);
  // The info file is looked for case-insensitively among the masked files, so it is not added a
  // second time when a mask already matched it.
  bool info = false;
  for (const ListedFile& f : list.files) info = info || datastore::equalsIgnoreCase(f.relative, kInfoFile);
  std::error_code ec;
  if (!info && fs::is_regular_file(dir / kInfoFile, ec)) {
    const FileList extra = SCANDAT(dir, {kInfoFile});
    for (const ListedFile& f : extra.files) {
      // Entries whose relative path has a '/' lie in subfolders and are skipped. Only the info
      // file beside the company's data joins the list, and its size is added to the total.
      if (f.relative.find('/') != std::string::npos) continue;
      list.files.push_back(f);
      list.totalBytes += f.size;
    }
  }
  return list;
}

std::string homeFolder(Session& s) {
  // Uses HOME when it is set and not empty. Otherwise it uses the program directory, so the save
  // dialog always opens on some folder.
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) : s.programDir.string();
}

// The files of the list into the archive, "Comprimiendo " + each list line.
tables::Result<std::vector<ZipWritten>> packFiles(const fs::path& archive, const fs::path& companyFolder,
                                                  const std::string& camino, const FileList& list, BackupMeter& meter) {
  // before[i] holds the bytes of all files ahead of file i, so the whole-work meter reads
  // before[i] plus the bytes done of file i. For example, with files of 100 and 50 bytes, before
  // is {0, 100} and total is 150.
  std::vector<ZipInput> inputs;
  std::vector<std::uint64_t> before;
  std::uint64_t total = 0;
  for (const ListedFile& f : list.files) {
    inputs.push_back({companyFolder / f.relative, camino + "/" + f.relative});
    before.push_back(total);
    total += f.size;
  }
  // Starts at an index no file has, so the first progress call for file 0 always sets the status
  // line. After that the status changes only when the index moves to the next file.
  std::size_t current = list.files.size();
  return writeZip(archive, inputs, [&](std::size_t i, std::uint64_t done, std::uint64_t size) {
    if (i != current) {
      current = i;
      meter.setStatus("Comprimiendo " + list.files[i].entry);
    }
    meter.setFile(done, size);
    // Clamped to the listed total. In the example above, 30 bytes into the second file shows 130
    // of 150, and a file longer than its listed size cannot push the meter past 150.
    meter.setTotal(std::min(before[i] + done, total), total);
  });
}

}  // namespace

const char* defaultBackupList() { return kShippedBackupList; }

Status installBackupList(const fs::path& programDir) {
  // Fails when the list name cannot be resolved in the program directory. An existing BACKUP.LST
  // is never overwritten.
  auto path = datastore::resolvePath(programDir, kListFile);
  if (!path) return path.status();
  std::error_code ec;
  if (fs::exists(*path, ec)) return Status::ok();
  return datastore::writeDurably(*path, kShippedBackupList);
}

bool FWBACRES(Session& s) {
  auto path = datastore::resolvePath(s, kListFile);
  std::error_code ec;
  // Only a regular file counts. A directory of that name, or a path that does not resolve, gives
  // the alert.
  if (path && fs::is_regular_file(*path, ec)) return true;
  s.ui.message("Falta archivo BACKUP.LST", "Atención", ui::Icon::Stop);
  return false;
}

bool KBCOMPRZIP(Session& s, BackupScreens& screens, char mode, const Media& media) {
  if (!FWBACRES(s)) return false;
  // Only 'R' or 'r' restores. Any other mode, 'B' included, backs up.
  return mode == 'R' || mode == 'r' ? FWRESTORE(s, screens, media) : FWBACKUP(s, screens, media);
}

std::optional<CompanyRow> SELEMPBACK(Session& s, BackupScreens& screens, char mode, bool* newCompany) {
  if (newCompany) *newCompany = false;
  std::vector<CompanyRow> rows;
  {
    // The keeper restores the session's work areas when the block ends. The register is read whole
    // and closed before the picker opens, so no area stays open while the user chooses.
    datastore::AreaKeeper keep(s.ws);
    auto reg = companies::openRegister(s);
    if (!reg) {
      s.ui.message("No se pudo abrir el registro de empresas.;" + reg.status().toString(), "Error.....",
                   ui::Icon::Stop);
      return std::nullopt;
    }
    rows = companies::readRegister(**reg);
    s.ws.close(companies::kRegisterAlias);
  }
  auto pick = screens.pickCompany(rows, mode);
  if (!pick) return std::nullopt;
  // "Nueva Empresa" counts only in mode 'R': it returns an empty row with the flag set. In any
  // other mode the pick falls through to the index check.
  if (pick->newCompany && mode == 'R') {
    if (newCompany) *newCompany = true;
    return CompanyRow{};
  }
  // An index outside 0 to rows-1 returns nullopt instead of reading past the rows.
  if (pick->index < 0 || pick->index >= static_cast<int>(rows.size())) return std::nullopt;
  return rows[static_cast<std::size_t>(pick->index)];
}

Status writeCompanyInfo(Session& s, const CompanyRow& company) {
  auto dir = companies::companyFolderPath(s, company.camino);
  if (!dir) return Status::invalid("carpeta de empresa no válida: " + company.camino);
  numbering::MemValues values;
  {
    datastore::AreaKeeper keep(s.ws);
    auto reg = companies::openRegister(s);
    if (!reg) return reg.status();
    datastore::AreaCloser close(s.ws, (*reg)->number());
    tables::WorkArea& a = **reg;
    // Moves to the company's record by its record number, so the values saved are those the
    // register holds now, not the copy read by SELEMPBACK.
    ORV_RETURN_IF_ERROR(a.goTo(company.recno));
    const int n = std::min(a.fieldCount(), kSavedFields);
    for (int i = 0; i < n; ++i) {
      auto v = a.get(i);
      if (!v) return v.status();
      // Field i is saved as CCAMP(i+1). Memo values are stored as plain text values, and other
      // types are stored as read.
      values.emplace_back(savedFieldName(i + 1), v->type() == expr::Type::Memo ? expr::Value(v->text()) : *v);
    }
  }
  // The file is written after the block has ended, so the register is already closed when
  // InfoEmp.mem is written.
  return numbering::writeMemFile(*dir / kInfoFile, values);
}

Status ZIPFILES(Session& s, const fs::path& archive, const std::string& camino, const std::vector<std::string>& files,
                BackupMeter& meter) {
  auto dir = companies::companyFolderPath(s, camino);
  if (!dir) return Status::invalid("carpeta de empresa no válida: " + camino);
  FileList list;
  for (const std::string& f : files) {
    // Each name is resolved under the company folder and must stay inside it. Any name that
    // resolves elsewhere fails the whole call before anything is packed.
    auto path = datastore::resolvePath(s, camino + "\\" + f);
    if (!path || !datastore::isInside(*dir, *path)) return Status::invalid("archivo fuera de la empresa: " + f);
    std::error_code ec;
    ListedFile lf;
    lf.relative = fs::relative(*path, *dir, ec).generic_string();
    lf.size = fs::file_size(*path, ec);
    // A size error reports the file as not found. The meter line for each entry is the relative
    // path itself.
    if (ec) return Status::notFound(path->string());
    lf.entry = lf.relative;
    list.files.push_back(lf);
  }
  auto written = packFiles(archive, *dir, camino, list, meter);
  return written.status();
}

std::optional<Archive> FCOMPRIME(Session& s, const CompanyRow& company, BackupMeter& meter) {
  auto dir = companyDir(s, company.camino);
  if (!dir) return std::nullopt;
  Archive out;
  // The archive is built as the work file in the company folder. Any earlier work file is removed
  // first, so a leftover from another run is never taken for this one.
  out.path = *dir / kWorkFile;
  out.copy = s.programDir / (company.camino + ".PK1");
  std::error_code ec;
  fs::remove(out.path, ec);
  tables::Result<std::vector<ZipWritten>> written = Status::invalid("");
  {
    meter.setStatus("Esperando que terminen las grabaciones en curso...");
    // The hold covers only the listing and packing. It is released when this block ends, before
    // the archive is read back and copied.
    CompanyHold hold(s, company.camino);
    if (!hold.take()) return std::nullopt;
    auto list = listFiles(s, *dir);
    if (!list) return std::nullopt;
    written = packFiles(out.path, *dir, company.camino, *list, meter);
  }
  // A failed pack removes the partial archive and tells the reason.
  if (!written) {
    fs::remove(out.path, ec);
    s.ui.message("No se pudo comprimir la empresa " + company.camino + ".;" + written.status().message(), "Error.....",
                 ui::Icon::Stop);
    return std::nullopt;
  }
  meter.setStatus("Verificando la copia comprimida...");
  // The same offsets as in packFiles, but built from the sizes actually written, so the meter
  // follows the read-back entry by entry.
  std::vector<std::uint64_t> before;
  std::uint64_t total = 0;
  for (const ZipWritten& w : *written) {
    before.push_back(total);
    total += w.size;
  }
  Status st = verifyZip(out.path, *written, [&](std::size_t i, std::uint64_t d, std::uint64_t size) {
    meter.setFile(d, size);
    meter.setTotal(before[i] + d, total);
  });
  if (!st) {
    fs::remove(out.path, ec);
    s.ui.message("La copia comprimida no pasó la verificación.;" + st.message(), "Error.....", ui::Icon::Stop);
    return std::nullopt;
  }
  out.size = fs::file_size(out.path, ec);
  out.files = written->size();
  meter.setStatus("Compresión terminada.  " + withThousands(out.size) + " bytes");
  // The verified copy goes to the program directory as <camino>.PK1. If it fails, the backup stops
  // even though the archive in the company folder remains.
  st = copyVerified(out.path, out.copy, [&](std::uint64_t d, std::uint64_t t) { meter.setTotal(d, t); });
  if (!st) {
    s.ui.message("No se pudo guardar la copia " + out.copy.filename().string() + ".;" + st.message(), "Error.....",
                 ui::Icon::Stop);
    return std::nullopt;
  }
  meter.setStatus("Compresión terminada.  " + withThousands(out.size) + " bytes");
  return out;
}

bool FSAVEFILE(Session& s, const Archive& archive, const std::string& camino, const SaveChoice& choice,
               BackupMeter& meter, const Media& media) {
  // The destination is trimmed, and a blank one is refused before anything is copied.
  const std::string dest = datastore::trimBoth(choice.destination);
  if (dest.empty()) {
    s.ui.message("Indique la carpeta de destino de la copia.", "Atención", ui::Icon::Stop);
    return false;
  }
  const fs::path folder(dest);
  std::error_code ec;
  // pieceSize 0 means one whole copy into the folder. Any other size splits the archive with
  // savePieces.
  if (choice.pieceSize == 0) {
    if (!fs::is_directory(folder, ec)) {
      s.ui.message("No existe la carpeta de destino " + dest, "Error.....", ui::Icon::Stop);
      return false;
    }
    const fs::path target = folder / (camino + ".PK1");
    meter.setStatus("Copiando a " + target.string());
    // Both meters follow the single copy, since there is only one file to copy.
    Status st = copyVerified(archive.path, target, [&](std::uint64_t d, std::uint64_t t) {
      meter.setFile(d, t);
      meter.setTotal(d, t);
    });
    if (!st) {
      s.ui.message("No se pudo guardar la copia en " + target.string() + ".;" + st.message(), "Error.....",
                   ui::Icon::Stop);
      return false;
    }
    copySavedSound(s.ui);
    s.ui.message("Copia terminada. Ficheros respaldados en " + target.string(), "Copia terminada");
    return true;
  }
  int pieces = 0;
  if (!savePieces(s.ui, media, archive.path, camino, folder, choice.pieceSize, meter, &pieces)) return false;
  // The work archive is removed only after all pieces are saved. The single-copy branch above
  // leaves it in place.
  fs::remove(archive.path, ec);
  copySavedSound(s.ui);
  // The message names the first piece with its folder and, when there are more, the last piece by
  // name. For example, with 3 pieces it reads "<folder>/<piece 1> ... <piece 3>".
  std::string names = (folder / pieceName(camino, 1)).string();
  if (pieces > 1) names += " ... " + pieceName(camino, pieces);
  s.ui.message("Copia terminada. Ficheros respaldados en " + names, "Copia terminada");
  return true;
}

bool FSAVEBACK(Session& s, BackupScreens& screens, const BackupSummary& summary, const Archive& archive,
               const Media& media) {
  bool saved = false;
  // The dialog opens on the home folder with no pieces. Each time the user saves, the callback
  // runs FSAVEFILE, and the value returned is that of the last attempt.
  screens.saveDialog(summary, archive.size, SaveChoice{homeFolder(s), 0},
                     [&](const SaveChoice& choice, BackupMeter& meter) {
                       saved = FSAVEFILE(s, archive, summary.camino, choice, meter, media);
                       return saved;
                     });
  return saved;
}

bool FWBACKUP(Session& s, BackupScreens& screens, const Media& media) {
  auto company = SELEMPBACK(s, screens, 'B');
  if (!company) return false;
  auto dir = companyDir(s, company->camino);
  if (!dir) return false;
  if (Status st = writeCompanyInfo(s, *company); !st) {
    s.ui.message("No se pudo guardar " + std::string(kInfoFile) + ".;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  std::error_code ec;
  // A work file left by an earlier run is removed before listing, and again on cancel, so the
  // listing does not see it and none is left behind when the user declines.
  fs::remove(*dir / kWorkFile, ec);
  auto list = listFiles(s, *dir);
  if (!list) return false;
  const BackupSummary summary{company->name, company->camino, list->files.size(), list->totalBytes};
  if (!screens.confirmBackup(summary)) {
    fs::remove(*dir / kWorkFile, ec);
    return false;
  }
  std::optional<Archive> archive;
  const bool go = screens.compressDialog(summary, [&](BackupMeter& meter) {
    archive = FCOMPRIME(s, *company, meter);
    return archive.has_value();
  });
  // Both an archive and a true answer from the dialog are needed. Either one alone ends the backup
  // without saving.
  if (!archive || !go) return false;
  return FSAVEBACK(s, screens, summary, *archive, media);
}

bool backupCompany(Session& s, const std::string& camino, const std::string& destination, BackupMeter& meter) {
  if (!FWBACRES(s)) return false;
  std::optional<CompanyRow> company;
  {
    datastore::AreaKeeper keep(s.ws);
    auto reg = companies::openRegister(s);
    if (!reg) {
      s.ui.message("No se pudo abrir el registro de empresas.;" + reg.status().toString(), "Error.....",
                   ui::Icon::Stop);
      return false;
    }
    // Rows match the folder case-insensitively, and when several match, the last one wins.
    for (const CompanyRow& r : companies::readRegister(**reg))
      if (datastore::equalsIgnoreCase(r.camino, camino)) company = r;
    s.ws.close(companies::kRegisterAlias);
  }
  if (!company) {
    s.ui.message("La empresa " + camino + " no está en el registro de empresas.", "Atención", ui::Icon::Stop);
    return false;
  }
  if (!companyDir(s, company->camino)) return false;
  // Written before FCOMPRIME lists the files, so the fresh InfoEmp.mem goes into the archive.
  if (Status st = writeCompanyInfo(s, *company); !st) {
    s.ui.message("No se pudo guardar " + std::string(kInfoFile) + ".;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  auto archive = FCOMPRIME(s, *company, meter);
  // Runs without dialogs: the destination is used as one folder with no pieces, under the default
  // media.
  return archive && FSAVEFILE(s, *archive, company->camino, SaveChoice{destination, 0}, meter);
}

}  // namespace orv::backup
