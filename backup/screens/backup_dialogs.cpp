// The backup and restore dialogs.
#include "backup/screens/backup_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "backup/logic/file_list.h"
#include "backup/logic/pieces.h"
#include "companies/screens/company_grid.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/qt_text.h"
#include "ui/ui.h"

namespace orv::backup {

using ui::qt::toQt;

namespace {

// Every bar runs from 0 to 1000 so that it takes the thousandths computed below directly. The
// percentage text is hidden.
QProgressBar* makeBar() {
  auto* bar = new QProgressBar;
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  return bar;
}

// Scales done/total to 0..1000, with done clamped to total. For example, 250 of 1000 bytes gives
// 250, and 1200 of 1000 gives 1000. A zero total counts as finished and shows a full bar rather
// than dividing by zero.
int thousandths(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 1000;
  return static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total);
}

// Auto-default is turned off so that Enter does not press whichever button has focus. Only a
// button marked with setDefault answers Enter.
QPushButton* button(const QString& caption, const QString& tooltip) {
  auto* b = new QPushButton(caption);
  b->setToolTip(tooltip);
  b->setAutoDefault(false);
  return b;
}

// The leading stretch pushes the buttons to the right edge, in the order given.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

QString companyLine(const BackupSummary& s) { return toQt(s.company); }

// Files and bytes share one line here. The summary dialog builds them as two separate lines
// instead.
QString countsLine(const BackupSummary& s) {
  return toQt(withThousands(s.files) + " Archivos     " + withThousands(s.bytes) + " bytes");
}

// Drops the "?" context-help button from the dialog's title bar.
void setup(QDialog* d, const QString& title) {
  d->setWindowTitle(title);
  d->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

}  // namespace

// Built once on first call; its order is the order of the piece-size combo in SaveDialog. Sizes
// are MiB shifted into bytes: 100ull << 20 is 104,857,600. choice() maps a caption typed exactly
// back to these bytes.
const std::vector<PieceSize>& pieceSizes() {
  static const std::vector<PieceSize> sizes{{"1.44 MB", kDiskettePiece},
                                            {"100 MB", 100ull << 20},
                                            {"650 MB", 650ull << 20},
                                            {"700 MB", 700ull << 20},
                                            {"4095 MB", 4095ull << 20}};
  return sizes;
}

// ---------------------------------------------------------------- MeterPanel

MeterPanel::MeterPanel(bool fileMeter, QWidget* parent) : QWidget(parent) {
  // The status label is always shown. The file bar exists only when fileMeter is true, and sits
  // between the status line and the total bar.
  status_ = new QLabel;
  status_->setFrameShape(QFrame::StyledPanel);
  status_->setMinimumWidth(420);
  total_ = makeBar();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(status_);
  if (fileMeter) {
    file_ = makeBar();
    layout->addWidget(file_);
  }
  layout->addWidget(total_);
  // Starting the timer here means the first pump waits 30 ms after construction, like every later
  // one.
  sincePump_.start();
}

// Every setter ends in pump(), because the work calling it runs in the GUI thread and the label
// and bars would otherwise not repaint until it returns.
void MeterPanel::setStatus(const std::string& text) {
  status_->setText(toQt(text));
  pump();
}

void MeterPanel::setFile(std::uint64_t done, std::uint64_t total) {
  // Without a file bar the value is dropped, but events are still pumped.
  if (file_) file_->setValue(thousandths(done, total));
  pump();
}

void MeterPanel::setTotal(std::uint64_t done, std::uint64_t total) {
  total_->setValue(thousandths(done, total));
  pump();
}

QString MeterPanel::statusText() const { return status_->text(); }
// Reads 0 when the panel was built without a file bar.
int MeterPanel::fileMeter() const { return file_ ? file_->value() : 0; }
int MeterPanel::totalMeter() const { return total_->value(); }

// Throttled to at most one pass every 30 ms, so frequent meter updates cost little. User input is
// excluded, so clicks and keys are not handled during the work.
void MeterPanel::pump() {
  if (sincePump_.elapsed() < 30) return;
  sincePump_.restart();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// -------------------------------------------------------- BackupPickerDialog

BackupPickerDialog::BackupPickerDialog(const std::vector<companies::CompanyRow>& rows, char mode, QWidget* parent)
    : QDialog(parent) {
  // Mode 'R' builds the restore variant with the extra "Nueva Empresa" button. Any other mode
  // builds the backup variant.
  setup(this, toQt(pickerTitle(mode)));
  const bool restore = mode == 'R';
  grid_ = companies::makeCompanyGrid();
  companies::setCompanyRows(grid_, rows);
  select_ = button(QStringLiteral("&Seleccionar"), restore ? QStringLiteral("Restaurar Backup de la empresa seleccionada")
                                                           : QStringLiteral("Efectuar BackUp de datos de la empresa seleccionada"));
  auto* cancel = button(QStringLiteral("&Cancelar"), restore ? QString::fromUtf8("Cancela Recuperación de datos")
                                                             : QStringLiteral("Cancela BackUp de datos"));
  // Both activating a grid row and the select button end here. Nothing happens when the grid has
  // no current row (index below 0). Otherwise the row index is recorded and the dialog accepted.
  auto pickRow = [this] {
    const int i = grid_->currentIndex();
    if (i < 0) return;
    pick_ = BackupPick{i, false};
    accept();
  };
  connect(grid_, &ui::qt::BrowseGrid::activated, this, pickRow);
  connect(select_, &QPushButton::clicked, this, pickRow);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  if (restore) {
    newCompany_ = button(QStringLiteral("&Nueva Empresa"), QStringLiteral("Restaura datos de empresa no existente en el Sistema"));
    // A new company is recorded as index -1 with the flag set, since no grid row applies.
    connect(newCompany_, &QPushButton::clicked, this, [this] {
      pick_ = BackupPick{-1, true};
      accept();
    });
    layout->addLayout(buttonRow({select_, newCompany_, cancel}));
  } else {
    layout->addLayout(buttonRow({select_, cancel}));
  }
  // With no rows, select is disabled. Cancelling or closing leaves pick_ empty, so pick() is
  // nullopt.
  select_->setEnabled(!rows.empty());
  resize(540, 340);
  grid_->setFocus();
}

// ------------------------------------------------------- BackupSummaryDialog

BackupSummaryDialog::BackupSummaryDialog(const BackupSummary& summary, QWidget* parent) : QDialog(parent) {
  setup(this, QString::fromUtf8(kBackupTitle));
  // Three lines: the company, the file count and the byte count, each count with thousands
  // separators. text() returns them as shown.
  lines_ = new QLabel(QStringLiteral("Empresa:  ") + companyLine(summary) + '\n' +
                      toQt(withThousands(summary.files) + " Archivos") + '\n' +
                      toQt(withThousands(summary.bytes) + " bytes"));
  accept_ = button(QStringLiteral("&Aceptar"), QStringLiteral("Comprime datos e inicia BackUp"));
  auto* cancel = button(QStringLiteral("&Cancelar"), QStringLiteral("Cancela BackUp"));
  connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lines_);
  layout->addLayout(buttonRow({accept_, cancel}));
  accept_->setDefault(true);
}

QString BackupSummaryDialog::text() const { return lines_->text(); }

// ------------------------------------------------------------ CompressDialog

CompressDialog::CompressDialog(const BackupSummary& summary, std::function<bool(BackupMeter&)> work, QWidget* parent)
    : QDialog(parent), work_(std::move(work)) {
  setup(this, QString::fromUtf8(kBackupTitle) + QStringLiteral("  -  Comprimiendo Archivos"));
  meter_ = new MeterPanel(true);
  continue_ = button(QStringLiteral("Continuar"), QStringLiteral("Envia copia al destino"));
  cancel_ = button(QStringLiteral("&Cancelar"), QStringLiteral("Cancela BackUp"));
  // Both buttons stay disabled until the work in start() has returned.
  continue_->setEnabled(false);
  cancel_->setEnabled(false);
  connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
  // Calls done() directly rather than the overridden reject(). The button is only enabled once the
  // work is over.
  connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Empresa:  ") + companyLine(summary)));
  layout->addWidget(new QLabel(countsLine(summary)));
  layout->addWidget(meter_);
  layout->addLayout(buttonRow({continue_, cancel_}));
}

// The zero-delay timer fires only once exec() has entered its event loop, so the work starts with
// the dialog on screen. Returns true only through "Continuar", which start() enables only on
// success.
bool CompressDialog::run() {
  QTimer::singleShot(0, this, &CompressDialog::start);
  return exec() == QDialog::Accepted;
}

// The work runs synchronously here. busy_ makes closeEvent and reject ignore the window's close
// button and Escape until it returns. Afterwards Cancel is always enabled, Continue only when the
// work returned true, and focus goes to whichever button fits the outcome.
void CompressDialog::start() {
  busy_ = true;
  ok_ = work_(*meter_);
  busy_ = false;
  continue_->setEnabled(ok_);
  cancel_->setEnabled(true);
  (ok_ ? continue_ : cancel_)->setFocus();
}

// While the work runs, the close request is refused and the dialog stays.
void CompressDialog::closeEvent(QCloseEvent* event) {
  if (busy_) event->ignore();
  else QDialog::closeEvent(event);
}

// Escape reaches reject(), so it too is ignored while busy.
void CompressDialog::reject() {
  if (!busy_) QDialog::reject();
}

// ---------------------------------------------------------------- SaveDialog

SaveDialog::SaveDialog(const BackupSummary& summary, std::uint64_t archiveSize, const SaveChoice& initial, SaveFn save,
                       QWidget* parent)
    : QDialog(parent), saveFn_(std::move(save)) {
  setup(this, QString::fromUtf8(kBackupTitle) + QStringLiteral("  -  Guardar Copia de Seguridad"));
  destination_ = new QLineEdit(toQt(initial.destination));
  auto* change = button(QStringLiteral("Cambiar &Drive"), QStringLiteral("Elegir la carpeta de destino"));
  pieces_ = new QCheckBox(QStringLiteral("Guardar en &partes de"));
  size_ = new QComboBox;
  size_->setEditable(true);
  // Each item carries its byte count as qulonglong data. The combo is editable, so a size not in
  // the list can be typed.
  for (const PieceSize& p : pieceSizes()) size_->addItem(QString::fromUtf8(p.caption), QVariant::fromValue<qulonglong>(p.bytes));
  // A positive initial piece size pre-checks splitting. The size combo is enabled only while the
  // box is checked.
  pieces_->setChecked(initial.pieceSize > 0);
  size_->setEnabled(pieces_->isChecked());
  connect(pieces_, &QCheckBox::toggled, size_, &QWidget::setEnabled);
  meter_ = new MeterPanel(false);
  save_ = button(QStringLiteral("&Guardar Copia"), QStringLiteral("Guardar Backup en destino"));
  cancel_ = button(QStringLiteral("&Cancelar"), QStringLiteral("Cancela la copia"));
  connect(change, &QPushButton::clicked, this, &SaveDialog::chooseFolder);
  connect(save_, &QPushButton::clicked, this, &SaveDialog::saveNow);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("Empresa:  ") + companyLine(summary)), 0, 0, 1, 3);
  form->addWidget(new QLabel(QString::fromUtf8("Tamaño del archivo comprimido:  ") +
                             toQt(withThousands(archiveSize) + " bytes")),
                  1, 0, 1, 3);
  form->addWidget(new QLabel(QStringLiteral("Destino:")), 2, 0);
  form->addWidget(destination_, 2, 1);
  form->addWidget(change, 2, 2);
  form->addWidget(new QLabel(QStringLiteral("Nombre de la Copia:  ") + toQt(summary.camino)), 3, 0, 1, 3);
  form->addWidget(pieces_, 4, 0);
  form->addWidget(size_, 4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(meter_);
  layout->addLayout(buttonRow({save_, cancel_}));
  save_->setDefault(true);
  // The width is fixed at 560, while the height follows the layout's size hint.
  resize(560, sizeHint().height());
}

// The folder browser starts at the current destination. Cancelling returns an empty string and
// leaves the field unchanged.
void SaveDialog::chooseFolder() {
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Cambiar carpeta"), destination_->text());
  if (!dir.isEmpty()) destination_->setText(dir);
}

// A pieceSize of 0 means no splitting. A caption typed exactly, like "650 MB", returns its stored
// bytes (681,574,400). Other text loses "MB" in any case and has its comma read as a decimal
// point, so "2,5 mb" gives 2.5 × 1048576 = 2,621,440 bytes. Non-numbers, zero, negatives, NaN
// (which fails mb > 0) and values over 1e7 give nullopt.
std::optional<SaveChoice> SaveDialog::choice() {
  SaveChoice c{ui::qt::fromQt(destination_->text().trimmed()), 0};
  if (!pieces_->isChecked()) return c;
  const QString typed = size_->currentText().trimmed();
  for (int i = 0; i < size_->count(); ++i)
    if (size_->itemText(i) == typed) return SaveChoice{c.destination, size_->itemData(i).toULongLong()};
  QString number = typed;
  number.remove(QStringLiteral("MB"), Qt::CaseInsensitive);
  number = number.trimmed().replace(',', '.');
  bool ok = false;
  const double mb = number.toDouble(&ok);
  if (!ok || !(mb > 0) || mb > 1e7) return std::nullopt;
  c.pieceSize = static_cast<std::uint64_t>(std::llround(mb * 1048576.0));
  return c;
}

// An unreadable piece size is reported on the meter's status line, and the dialog stays open.
// Otherwise the save runs synchronously with both buttons disabled and closing blocked. The
// buttons come back afterwards so a failed save can be retried with other choices. Only success
// accepts the dialog.
void SaveDialog::saveNow() {
  auto c = choice();
  if (!c) {
    meter_->setStatus("El tamaño de las partes no es válido: " + ui::qt::fromQt(size_->currentText()));
    return;
  }
  busy_ = true;
  save_->setEnabled(false);
  cancel_->setEnabled(false);
  saved_ = saveFn_(*c, *meter_);
  busy_ = false;
  save_->setEnabled(true);
  cancel_->setEnabled(true);
  if (saved_) accept();
}

void SaveDialog::closeEvent(QCloseEvent* event) {
  if (busy_) event->ignore();
  else QDialog::closeEvent(event);
}

void SaveDialog::reject() {
  if (!busy_) QDialog::reject();
}

// -------------------------------------------------------------- OriginDialog

OriginDialog::OriginDialog(const QString& preset, QWidget* parent) : QDialog(parent) {
  // The field starts with the preset. Both editing it and browsing change what the caller reads
  // back through origin().
  setup(this, QStringLiteral("Seleccione origen"));
  origin_ = new QLineEdit(preset);
  origin_->setMinimumWidth(360);
  continue_ = button(QStringLiteral("&Continuar"), QString::fromUtf8("Continúa proceso de restauración"));
  auto* quit = button(QStringLiteral("&Salir"), QString::fromUtf8("Cancela proceso de restauración"));
  // The browser offers .pk1 files in either case and starts at the field's current text. A
  // cancelled browse keeps the field.
  auto* change = button(QStringLiteral("Cambiar &Origen"), QStringLiteral("Seleccionar Drive/Carpeta de origen"));
  connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
  connect(quit, &QPushButton::clicked, this, &QDialog::reject);
  connect(change, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Selecciona el archivo"), origin_->text(),
                                                      QStringLiteral("Copias (*.pk1 *.PK1)"));
    if (!file.isEmpty()) origin_->setText(file);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Origen:")));
  row->addWidget(origin_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttonRow({continue_, change, quit}));
  continue_->setDefault(true);
}

// ------------------------------------------------------------- RestoreDialog

RestoreDialog::RestoreDialog(const QString& programDir, std::function<void(BackupMeter&)> work, QWidget* parent)
    : QDialog(parent), work_(std::move(work)) {
  setup(this, QString::fromUtf8(kRestoreTitle));
  // The dialog has no close button and no buttons of its own. It ends only when run()'s work
  // returns.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  meter_ = new MeterPanel(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Carpeta de destino: ") + programDir));
  layout->addWidget(meter_);
}

// The work returns nothing, so the dialog is always accepted at its end. exec() blocks until then,
// and its result is not used.
void RestoreDialog::run() {
  QTimer::singleShot(0, this, [this] {
    busy_ = true;
    work_(*meter_);
    busy_ = false;
    accept();
  });
  exec();
}

// Refuses to close while the restore work runs.
void RestoreDialog::closeEvent(QCloseEvent* event) {
  if (busy_) event->ignore();
  else QDialog::closeEvent(event);
}

// Escape is ignored during the restore, as in the other work dialogs.
void RestoreDialog::reject() {
  if (!busy_) QDialog::reject();
}

}  // namespace orv::backup
