// Restoring a company from its backup: the menu's steps (FWRESTORE with
// SELEMPBACK, SELEORIG, GETZIPFILES, FDISKETTE), the extraction (TRANSITO
// shows each entry) and the registration of a company this installation
// did not have (RESTNMCOM).
//
// A restore never leaves a company half restored:
//   1. the archive (joined from its pieces when it was saved in pieces) is
//      opened and every entry is checked before anything is written: each
//      must lie inside the one company folder being restored (no absolute
//      name, drive, "..", other folder, link or special file), and the
//      space must suffice;
//   2. a company that exists is reserved as for the maintenance: no other
//      terminal may be working in it, and its semaphore is held;
//   3. the entries are extracted into a new folder beside the company
//      ("EMP00001.RST"), each checked against its size and CRC; the
//      terminals recorded as active in the copy are marked inactive;
//   4. the new folder is swapped with the company folder in one step (the
//      old folder is kept until the swap succeeded, then removed); a
//      failure before leaves the company as it was and removes the new
//      folder;
//   5. a new company is registered from its saved row (validated like a
//      typed one); then the general maintenance runs on the restored
//      company with its semaphore still held, and the semaphore is let go.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "backup/logic/backup_screens.h"
#include "backup/logic/pieces.h"

namespace orv::datastore {
struct Session;
}

namespace orv::backup {

// FWRESTORE: the whole restore through the dialogs. True when a company was restored.
bool FWRESTORE(datastore::Session& s, BackupScreens& screens, const Media& media = systemMedia());

// SELEORIG: the origin dialog preset to `preset`; nullopt on "&Salir".
std::optional<std::string> SELEORIG(datastore::Session& s, BackupScreens& screens, const std::string& preset);

// GETZIPFILES: the archive file of an origin: the origin itself, or in an
// origin folder the file "<camino>.PK1" (any "*.PK1" when `camino` is
// empty and the folder holds just one). nullopt after the message
// "Diskette no es el primero de la serie o no es del tipo Zip ...".
std::optional<std::filesystem::path> GETZIPFILES(datastore::Session& s, const std::string& origin,
                                                 const std::string& camino);

// TRANSITO: one entry extracted: its name on the status line, the share done on the meter.
void TRANSITO(BackupMeter& meter, const std::string& entry, std::uint64_t done, std::uint64_t total);

// RESTNMCOM: registers every company folder of the program directory that
// the register lacks and that holds a saved register row ("InfoEmp.mem"),
// after checking the row; tells why a row is refused. The count registered.
int RESTNMCOM(datastore::Session& s);

// Runs the transfer inside the restore dialog (the screens' or a plain meter).
using RestoreDialog = std::function<void(const std::function<void(BackupMeter&)>&)>;

// RestoredWithProblems: the files are back, but the maintenance or the
// registration of a new company did not complete (the user was told).
enum class RestoreOutcome { Restored, RestoredWithProblems, NotRestored };

// Restores the archive `archiveFile` (a ".PK1" file, first of its pieces
// or whole) as the company folder `camino`; `newCompany` registers it.
RestoreOutcome restoreCompany(datastore::Session& s, const std::filesystem::path& archiveFile,
                              const std::string& camino, bool newCompany, const Media& media,
                              const RestoreDialog& dialog);

// The whole restore of one archive without dialogs (orvanex --restore): the
// company is the archive's name; a company the register lacks is restored
// as a new one.
RestoreOutcome restoreArchive(datastore::Session& s, const std::filesystem::path& archiveFile, BackupMeter& meter);

}  // namespace orv::backup
