// The file copy dialog.
#include "companies/screens/copy_files_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/qt/qt_text.h"

namespace orv::companies {

namespace {

// Scales done to 0..1000, and a total of 0 or less counts as complete: 150000 of 400000 gives 375.
int perMille(long long done, long long total) {
  if (total <= 0) return 1000;
  return static_cast<int>(done * 1000 / total);
}

// The range 0..1000 matches perMille, and the text is hidden because the value is not a
// percentage.
QProgressBar* meter() {
  auto* bar = new QProgressBar;
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

CopyFilesDialog::CopyFilesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Copiando archivos"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // With no close button, the ignored closeEvent and the empty reject, neither the window frame
  // nor Escape can end the dialog mid-copy.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  source_ = new QLabel(QStringLiteral("Origen: "));
  target_ = new QLabel(QStringLiteral("Destino: "));
  bytes_ = new QLabel(QStringLiteral("Bytes copiados: "));
  file_ = meter();
  total_ = meter();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_);
  layout->addWidget(target_);
  layout->addWidget(file_);
  layout->addWidget(bytes_);
  layout->addWidget(total_);
  setMinimumWidth(460);
  sincePump_.start();
}

void CopyFilesDialog::setSource(const std::string& line) {
  source_->setText(ui::qt::toQt(line));
  pump();
}

void CopyFilesDialog::setTarget(const std::string& line) {
  target_->setText(ui::qt::toQt(line));
  pump();
}

void CopyFilesDialog::setFile(long long done, long long total) {
  file_->setValue(perMille(done, total));
  pump();
}

void CopyFilesDialog::setTotal(long long done, long long total, const std::string& line) {
  total_->setValue(perMille(done, total));
  bytes_->setText(ui::qt::toQt(line));
  pump();
}

QString CopyFilesDialog::sourceText() const { return source_->text(); }
QString CopyFilesDialog::targetText() const { return target_->text(); }
QString CopyFilesDialog::bytesText() const { return bytes_->text(); }
int CopyFilesDialog::fileMeter() const { return file_->value(); }
int CopyFilesDialog::totalMeter() const { return total_->value(); }

void CopyFilesDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

// Every setter calls this, but events are processed at most once per 30 ms, and user input is
// excluded so the copy in the GUI thread is not re-entered. Changes made within the interval
// appear at the next pump.
void CopyFilesDialog::pump() {
  if (sincePump_.elapsed() < 30) return;
  sincePump_.restart();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace orv::companies
