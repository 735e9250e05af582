// The file copy dialog (COPY_FILES): the origin and destination lines, a
// meter for the file being copied, the "Bytes copiados: " line and a meter
// for all the files. The copy runs in the GUI thread; each update lets the
// pending paint events run (at most every few milliseconds), never user input.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "companies/logic/company_screens.h"

class QLabel;
class QProgressBar;

namespace orv::companies {

class CopyFilesDialog final : public QDialog, public CopyMeter {
  Q_OBJECT

 public:
  explicit CopyFilesDialog(QWidget* parent = nullptr);

  void setSource(const std::string& line) override;
  void setTarget(const std::string& line) override;
  void setFile(long long done, long long total) override;
  void setTotal(long long done, long long total, const std::string& line) override;

  QString sourceText() const;
  QString targetText() const;
  QString bytesText() const;
  int fileMeter() const;   // per mille of the current file
  int totalMeter() const;  // per mille of all files

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

 private:
  void pump();

  QLabel* source_ = nullptr;
  QLabel* target_ = nullptr;
  QLabel* bytes_ = nullptr;
  QProgressBar* file_ = nullptr;
  QProgressBar* total_ = nullptr;
  QElapsedTimer sincePump_;
};

}  // namespace orv::companies
