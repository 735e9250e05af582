// The backup screens shown with Qt dialogs over the main window, and their
// registration in the runtime (KBCOMPRZIP and the other backup routines,
// now showing these dialogs).
#pragma once

#include <QWidget>

#include "backup/logic/backup_screens.h"

namespace orv::datastore {
struct Session;
}

namespace orv::backup {

class QtBackupScreens final : public BackupScreens {
 public:
  explicit QtBackupScreens(datastore::Session& s) : s_(s) {}

  std::optional<BackupPick> pickCompany(const std::vector<companies::CompanyRow>& rows, char mode) override;
  std::optional<std::string> pickArchiveFile(const std::string& initial) override;
  bool confirmBackup(const BackupSummary& summary) override;
  bool compressDialog(const BackupSummary& summary, const std::function<bool(BackupMeter&)>& work) override;
  void saveDialog(const BackupSummary& summary, std::uint64_t archiveSize, const SaveChoice& initial,
                  const std::function<bool(const SaveChoice&, BackupMeter&)>& save) override;
  std::optional<std::string> pickOrigin(const std::string& initial) override;
  void restoreDialog(const std::string& programDir, const std::function<void(BackupMeter&)>& work) override;

 private:
  QWidget* parent() const;
  datastore::Session& s_;
};

// Registers the backup routines with the Qt screens; `s` must outlive them.
void registerBackupScreens(datastore::Session& s);

}  // namespace orv::backup
