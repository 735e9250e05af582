// What the backup and restore routines ask of the screens: the company
// picker of both (SELEMPBACK's dialog), the archive file dialog, the backup
// summary, the compression dialog, the save dialog (FSAVEBACK), the origin
// dialog (SELEORIG) and the restore dialog. The Qt screens
// (backup/screens) show real dialogs; HeadlessBackupScreens answers
// through the Ui adapter, for tests and headless runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/logic/backup_meter.h"
#include "companies/logic/company_register.h"

namespace orv::ui {
class Ui;
}

namespace orv::backup {

// The picker's answer: a row of the register, or "&Nueva Empresa" (restore).
struct BackupPick {
  int index = -1;
  bool newCompany = false;
};

// What the backup dialogs show of the work.
struct BackupSummary {
  std::string company;  // the name
  std::string camino;   // "EMP00001"
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// Where the save dialog sends the copy: a folder, whole (pieceSize 0) or in
// pieces of pieceSize bytes.
struct SaveChoice {
  std::string destination;
  std::uint64_t pieceSize = 0;
};

class BackupScreens {
 public:
  virtual ~BackupScreens() = default;

  // "ZIP Orvanex  -  Seleccione Empresa a Respaldar" (mode 'B') or "... a
  // Restaurar" (mode 'R', with "&Nueva Empresa"); nullopt when cancelled.
  virtual std::optional<BackupPick> pickCompany(const std::vector<companies::CompanyRow>& rows, char mode) = 0;
  // The file dialog "Selecciona el archivo" over "*.pk1" files, starting at
  // `initial`; nullopt when cancelled.
  virtual std::optional<std::string> pickArchiveFile(const std::string& initial) = 0;
  // "Backup Orvanex Tarvelum": the company, files and bytes; true on "&Aceptar".
  virtual bool confirmBackup(const BackupSummary& summary) = 0;
  // "...  -  Comprimiendo Archivos": runs `work` as soon as it is shown
  // (cancel disabled meanwhile), then lets the user go on ("Continuar",
  // only when the work succeeded: true) or stop ("&Cancelar": false).
  virtual bool compressDialog(const BackupSummary& summary, const std::function<bool(BackupMeter&)>& work) = 0;
  // "...  -  Guardar Copia de Seguridad": "&Guardar Copia" calls `save`,
  // the dialog closes when it succeeded; "&Cancelar" closes it.
  virtual void saveDialog(const BackupSummary& summary, std::uint64_t archiveSize, const SaveChoice& initial,
                          const std::function<bool(const SaveChoice&, BackupMeter&)>& save) = 0;
  // "Seleccione origen", preset to `initial`; nullopt on "&Salir".
  virtual std::optional<std::string> pickOrigin(const std::string& initial) = 0;
  // "Restore Orvanex Tarvelum" over the program directory, running `work`
  // as soon as it is shown; it closes when the work ends.
  virtual void restoreDialog(const std::string& programDir, const std::function<void(BackupMeter&)>& work) = 0;
};

// Through the Ui adapter: the picker is Ui::choose (the last row is
// "Nueva Empresa" in mode 'R'); file, origin and destination are typed
// (Ui::askText; the piece size in bytes, 0 for the whole archive); the
// summary is a question with "&Aceptar"/"&Cancelar"; the work runs under
// Ui::runWithProgress and a succeeded compression goes on by itself.
class HeadlessBackupScreens : public BackupScreens {
 public:
  explicit HeadlessBackupScreens(ui::Ui& ui) : ui_(ui) {}

  std::optional<BackupPick> pickCompany(const std::vector<companies::CompanyRow>& rows, char mode) override;
  std::optional<std::string> pickArchiveFile(const std::string& initial) override;
  bool confirmBackup(const BackupSummary& summary) override;
  bool compressDialog(const BackupSummary& summary, const std::function<bool(BackupMeter&)>& work) override;
  void saveDialog(const BackupSummary& summary, std::uint64_t archiveSize, const SaveChoice& initial,
                  const std::function<bool(const SaveChoice&, BackupMeter&)>& save) override;
  std::optional<std::string> pickOrigin(const std::string& initial) override;
  void restoreDialog(const std::string& programDir, const std::function<void(BackupMeter&)>& work) override;

 private:
  ui::Ui& ui_;
};

// The dialogs' titles and texts, shared by both implementations.
std::string pickerTitle(char mode);
inline constexpr const char* kBackupTitle = "Backup Orvanex Tarvelum";
inline constexpr const char* kRestoreTitle = "Restore Orvanex Tarvelum";

}  // namespace orv::backup
