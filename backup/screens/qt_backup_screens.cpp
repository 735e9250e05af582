// The Qt backup screens and their registration.
#include "backup/screens/qt_backup_screens.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include "backup/logic/backup_functions.h"
#include "backup/screens/backup_dialogs.h"
#include "datastore/logic/session.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_ui.h"

namespace orv::backup {

using ui::qt::fromQt;
using ui::qt::toQt;

// An open modal dialog comes first, so a nested dialog stacks over it. Next comes the main window
// when the session's UI is the Qt one and has a main window, and last whichever window is active.
QWidget* QtBackupScreens::parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (auto* qt = dynamic_cast<ui::qt::QtUi*>(&s_.ui); qt && qt->mainWindow()) return qt->mainWindow();
  return QApplication::activeWindow();
}

// The exec() result is ignored; cancelling or closing leaves pick() empty.
std::optional<BackupPick> QtBackupScreens::pickCompany(const std::vector<companies::CompanyRow>& rows, char mode) {
  BackupPickerDialog dialog(rows, mode, parent());
  dialog.exec();
  return dialog.pick();
}

// An empty name from the file dialog means the user cancelled.
std::optional<std::string> QtBackupScreens::pickArchiveFile(const std::string& initial) {
  const QString file = QFileDialog::getOpenFileName(parent(), QStringLiteral("Selecciona el archivo"), toQt(initial),
                                                    QStringLiteral("Copias (*.pk1 *.PK1)"));
  if (file.isEmpty()) return std::nullopt;
  return fromQt(file);
}

bool QtBackupScreens::confirmBackup(const BackupSummary& summary) {
  BackupSummaryDialog dialog(summary, parent());
  return dialog.exec() == QDialog::Accepted;
}

// True only when "Continuar" was pressed and the work reported success.
bool QtBackupScreens::compressDialog(const BackupSummary& summary, const std::function<bool(BackupMeter&)>& work) {
  CompressDialog dialog(summary, work, parent());
  return dialog.run() && dialog.succeeded();
}

// The result is not returned here; the save callback has already acted on its own outcome.
void QtBackupScreens::saveDialog(const BackupSummary& summary, std::uint64_t archiveSize, const SaveChoice& initial,
                                 const std::function<bool(const SaveChoice&, BackupMeter&)>& save) {
  SaveDialog dialog(summary, archiveSize, initial, save, parent());
  dialog.exec();
}

// Gives nullopt on "Salir" or close. On "Continuar" it returns the trimmed field text, which may
// be empty.
std::optional<std::string> QtBackupScreens::pickOrigin(const std::string& initial) {
  OriginDialog dialog(toQt(initial), parent());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return fromQt(dialog.origin()->text().trimmed());
}

// Blocks until the restore work has run and the dialog has closed itself.
void QtBackupScreens::restoreDialog(const std::string& programDir, const std::function<void(BackupMeter&)>& work) {
  RestoreDialog dialog(toQt(programDir), work, parent());
  dialog.run();
}

// The screens object keeps a reference to the session, so the session must outlive the registered
// routines.
void registerBackupScreens(datastore::Session& s) {
  registerBackupFunctions(s, std::make_shared<QtBackupScreens>(s));
}

}  // namespace orv::backup
