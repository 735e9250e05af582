// Backing up a company: the menu's routine (KBCOMPRZIP), the check of the
// file list (FWBACRES), the company picker shared with the restore
// (SELEMPBACK), and the steps of a backup:
//
//   FWBACKUP   pick the company, save its register row into "InfoEmp.mem"
//              in its folder, list its files (SCANDAT), show the summary;
//   FCOMPRIME  hold the company still (company_hold.h), list its files
//              again and pack them into "FWBACKUP.TMP" in its folder
//              (ZIPFILES), let go of the company, read the archive back
//              (every entry's size and CRC against the bytes read), and
//              keep a verified copy as "EMP00001.PK1" in the program
//              directory;
//   FSAVEBACK  the save dialog;
//   FSAVEFILE  the copy to the destination folder (verified, replacing an
//              older one only when complete), or the pieces (pieces.h).
//
// A failure is told and the backup stops; "Copia terminada" is shown only
// for a copy read back equal to the archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/logic/backup_screens.h"
#include "backup/logic/pieces.h"

namespace orv::datastore {
struct Session;
}

namespace orv::backup {

// A verified archive of a company.
struct Archive {
  std::filesystem::path path;  // FWBACKUP.TMP in the company folder
  std::filesystem::path copy;  // EMP00001.PK1 in the program directory
  std::uint64_t size = 0;
  std::uint64_t files = 0;
};

// The shipped "BACKUP.LST": written into a program directory that has none.
tables::Status installBackupList(const std::filesystem::path& programDir);
// The text it holds.
const char* defaultBackupList();

// KBCOMPRZIP(mode): 'B' backup, 'R' restore; nothing without "BACKUP.LST".
bool KBCOMPRZIP(datastore::Session& s, BackupScreens& screens, char mode, const Media& media = systemMedia());
// FWBACRES: whether "BACKUP.LST" exists; otherwise the alert "Falta archivo BACKUP.LST".
bool FWBACRES(datastore::Session& s);
// SELEMPBACK(mode): the register in the company picker; the row picked, or
// (mode 'R') `newCompany` set for "&Nueva Empresa"; nullopt when cancelled.
std::optional<companies::CompanyRow> SELEMPBACK(datastore::Session& s, BackupScreens& screens, char mode,
                                                bool* newCompany = nullptr);

// FWBACKUP: the whole backup through the dialogs. True when a copy was saved.
bool FWBACKUP(datastore::Session& s, BackupScreens& screens, const Media& media = systemMedia());

// "InfoEmp.mem" of a company from its register row (cCamp01 ... cCamp11).
tables::Status writeCompanyInfo(datastore::Session& s, const companies::CompanyRow& company);

// FCOMPRIME: the archive of the company, verified and copied to the program
// directory; nullopt (told) when it could not be made.
std::optional<Archive> FCOMPRIME(datastore::Session& s, const companies::CompanyRow& company, BackupMeter& meter);

// ZIPFILES: packs files of the company folder (relative paths) into
// `archive` under "<camino>/<path>", reporting per file and in total.
tables::Status ZIPFILES(datastore::Session& s, const std::filesystem::path& archive, const std::string& camino,
                        const std::vector<std::string>& files, BackupMeter& meter);

// FSAVEBACK: the save dialog for an archive.
bool FSAVEBACK(datastore::Session& s, BackupScreens& screens, const BackupSummary& summary, const Archive& archive,
               const Media& media = systemMedia());
// FSAVEFILE: saves the archive to `choice` (a folder; pieces when
// pieceSize > 0). True when saved and verified ("Copia terminada ...").
bool FSAVEFILE(datastore::Session& s, const Archive& archive, const std::string& camino, const SaveChoice& choice,
               BackupMeter& meter, const Media& media = systemMedia());

// The whole backup of one company without dialogs (orvanex --backup):
// InfoEmp.mem, FCOMPRIME, FSAVEFILE to the folder `destination`.
bool backupCompany(datastore::Session& s, const std::string& camino, const std::string& destination,
                   BackupMeter& meter);

}  // namespace orv::backup
