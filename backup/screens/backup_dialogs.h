// The dialogs of the backup and the restore:
//   BackupPickerDialog  "ZIP Orvanex  -  Seleccione Empresa a Respaldar/Restaurar"
//   BackupSummaryDialog "Backup Orvanex Tarvelum": company, files, bytes
//   CompressDialog      "...  -  Comprimiendo Archivos": runs the compression
//   SaveDialog          "...  -  Guardar Copia de Seguridad": destination, pieces
//   OriginDialog        "Seleccione origen"
//   RestoreDialog       "Restore Orvanex Tarvelum": runs the restore
// The work runs in the GUI thread; the meters let pending paint events run
// (at most every few milliseconds), never user input, and the dialogs that
// run work cannot be closed while it runs.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <vector>

#include "backup/logic/backup_screens.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orv::ui::qt {
class ArrayGrid;
}

namespace orv::backup {

// The status line and the meters of a work dialog.
class MeterPanel final : public QWidget, public BackupMeter {
  Q_OBJECT

 public:
  explicit MeterPanel(bool fileMeter, QWidget* parent = nullptr);

  void setStatus(const std::string& text) override;
  void setFile(std::uint64_t done, std::uint64_t total) override;
  void setTotal(std::uint64_t done, std::uint64_t total) override;

  QString statusText() const;
  int fileMeter() const;   // thousandths
  int totalMeter() const;  // thousandths

 private:
  void pump();
  QLabel* status_ = nullptr;
  QProgressBar* file_ = nullptr;
  QProgressBar* total_ = nullptr;
  QElapsedTimer sincePump_;
};

class BackupPickerDialog final : public QDialog {
  Q_OBJECT

 public:
  BackupPickerDialog(const std::vector<companies::CompanyRow>& rows, char mode, QWidget* parent = nullptr);

  ui::qt::ArrayGrid* grid() const { return grid_; }
  QPushButton* selectButton() const { return select_; }
  QPushButton* newCompanyButton() const { return newCompany_; }  // mode 'R' only
  std::optional<BackupPick> pick() const { return pick_; }

 private:
  ui::qt::ArrayGrid* grid_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* newCompany_ = nullptr;
  std::optional<BackupPick> pick_;
};

class BackupSummaryDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit BackupSummaryDialog(const BackupSummary& summary, QWidget* parent = nullptr);
  QPushButton* acceptButton() const { return accept_; }
  QString text() const;  // the three lines

 private:
  QLabel* lines_ = nullptr;
  QPushButton* accept_ = nullptr;
};

class CompressDialog final : public QDialog {
  Q_OBJECT

 public:
  CompressDialog(const BackupSummary& summary, std::function<bool(BackupMeter&)> work, QWidget* parent = nullptr);

  // Runs the work as soon as the dialog is shown; true on "Continuar".
  bool run();
  MeterPanel* meter() const { return meter_; }
  QPushButton* continueButton() const { return continue_; }
  QPushButton* cancelButton() const { return cancel_; }
  bool succeeded() const { return ok_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void start();
  std::function<bool(BackupMeter&)> work_;
  MeterPanel* meter_ = nullptr;
  QPushButton* continue_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool busy_ = false;
  bool ok_ = false;
};

class SaveDialog final : public QDialog {
  Q_OBJECT

 public:
  using SaveFn = std::function<bool(const SaveChoice&, BackupMeter&)>;
  SaveDialog(const BackupSummary& summary, std::uint64_t archiveSize, const SaveChoice& initial, SaveFn save,
             QWidget* parent = nullptr);

  QLineEdit* destination() const { return destination_; }
  QCheckBox* inPieces() const { return pieces_; }
  QComboBox* pieceSize() const { return size_; }
  QPushButton* saveButton() const { return save_; }
  MeterPanel* meter() const { return meter_; }
  // The choice as the fields say; nullopt (told) when the piece size is not a size.
  std::optional<SaveChoice> choice();
  bool saved() const { return saved_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void chooseFolder();
  void saveNow();
  SaveFn saveFn_;
  QLineEdit* destination_ = nullptr;
  QCheckBox* pieces_ = nullptr;
  QComboBox* size_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  MeterPanel* meter_ = nullptr;
  bool busy_ = false;
  bool saved_ = false;
};

class OriginDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit OriginDialog(const QString& preset, QWidget* parent = nullptr);
  QLineEdit* origin() const { return origin_; }
  QPushButton* continueButton() const { return continue_; }

 private:
  QLineEdit* origin_ = nullptr;
  QPushButton* continue_ = nullptr;
};

class RestoreDialog final : public QDialog {
  Q_OBJECT

 public:
  RestoreDialog(const QString& programDir, std::function<void(BackupMeter&)> work, QWidget* parent = nullptr);
  // Runs the work as soon as the dialog is shown and closes at its end.
  void run();
  MeterPanel* meter() const { return meter_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  std::function<void(BackupMeter&)> work_;
  MeterPanel* meter_ = nullptr;
  bool busy_ = false;
};

// The piece sizes offered, in bytes, with their captions.
struct PieceSize {
  const char* caption;
  std::uint64_t bytes;
};
const std::vector<PieceSize>& pieceSizes();

}  // namespace orv::backup
