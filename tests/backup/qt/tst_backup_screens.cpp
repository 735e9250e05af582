// The backup screens with their Qt dialogs: the picker of both modes, the
// summary's lines, the compression dialog's buttons while it works and
// after, the save dialog's piece sizes and its staying open after a failed
// save, and a whole backup and restore driven through the real dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "backup/logic/backup.h"
#include "backup/screens/backup_dialogs.h"
#include "backup/screens/qt_backup_screens.h"
#include "tests/backup/backup_test_support.h"
#include "ui/qt/array_grid.h"

using namespace orv;
using namespace orv::backup;
namespace fs = std::filesystem;

namespace {

std::vector<companies::CompanyRow> twoCompanies() {
  companies::CompanyRow a, b;
  a.camino = "EMP00001";
  a.name = "COMERCIAL ANDINA";
  b.camino = "EMP00002";
  b.name = "DISTRIBUIDORA SUR";
  return {a, b};
}

// Acts on whatever modal dialog is up, every few milliseconds, until stopped.
class Driver : public QObject {
 public:
  explicit Driver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) act_(w);
    });
    timer_.start(10);
  }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
};

}  // namespace

class TestBackupScreens : public QObject {
  Q_OBJECT

 private slots:
  void pickerOfBothModes() {
    for (char mode : {'B', 'R'}) {
      BackupPickerDialog dialog(twoCompanies(), mode);
      QCOMPARE(dialog.windowTitle(), QString::fromUtf8(pickerTitle(mode).c_str()));
      QCOMPARE(dialog.newCompanyButton() != nullptr, mode == 'R');
      QCOMPARE(dialog.selectButton()->toolTip(), mode == 'R'
                                                     ? QStringLiteral("Restaurar Backup de la empresa seleccionada")
                                                     : QStringLiteral("Efectuar BackUp de datos de la empresa seleccionada"));
      dialog.grid()->setCurrentIndex(1);
      dialog.selectButton()->click();
      QVERIFY(dialog.pick());
      QCOMPARE(dialog.pick()->index, 1);
      QVERIFY(!dialog.pick()->newCompany);
    }
    BackupPickerDialog restore(twoCompanies(), 'R');
    restore.newCompanyButton()->click();
    QVERIFY(restore.pick() && restore.pick()->newCompany);
  }

  void summaryLines() {
    BackupSummaryDialog dialog(BackupSummary{"COMERCIAL ANDINA", "EMP00001", 1234, 9876543});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Backup Orvanex Tarvelum"));
    QCOMPARE(dialog.text(), QStringLiteral("Empresa:  COMERCIAL ANDINA\n1,234 Archivos\n9,876,543 bytes"));
    QCOMPARE(dialog.acceptButton()->toolTip(), QStringLiteral("Comprime datos e inicia BackUp"));
  }

  void compressionButtons() {
    for (bool succeeds : {true, false}) {
      bool checkedWhileBusy = false;
      CompressDialog* dialog = nullptr;
      CompressDialog d(BackupSummary{"X", "EMP00001", 1, 1}, [&](BackupMeter& m) {
        checkedWhileBusy = !dialog->continueButton()->isEnabled() && !dialog->cancelButton()->isEnabled();
        m.setStatus("Comprimiendo OrvClnt.dbf");
        m.setFile(50, 100);
        m.setTotal(1, 4);
        return succeeds;
      });
      dialog = &d;
      QCOMPARE(d.windowTitle(), QStringLiteral("Backup Orvanex Tarvelum  -  Comprimiendo Archivos"));
      QTimer::singleShot(50, &d, [&] {
        QCOMPARE(d.continueButton()->isEnabled(), succeeds);
        QVERIFY(d.cancelButton()->isEnabled());
        QCOMPARE(d.meter()->statusText(), QStringLiteral("Comprimiendo OrvClnt.dbf"));
        QCOMPARE(d.meter()->fileMeter(), 500);
        QCOMPARE(d.meter()->totalMeter(), 250);
        (succeeds ? d.continueButton() : d.cancelButton())->click();
      });
      QCOMPARE(d.run(), succeeds);
      QVERIFY(checkedWhileBusy);
    }
  }

  void saveDialogPieceSizes() {
    int calls = 0;
    SaveChoice seen;
    SaveDialog d(BackupSummary{"X", "EMP00001", 1, 1}, 5000, SaveChoice{"/tmp", 0},
                 [&](const SaveChoice& c, BackupMeter&) {
                   seen = c;
                   return ++calls > 1;
                 });
    QCOMPARE(d.windowTitle(), QStringLiteral("Backup Orvanex Tarvelum  -  Guardar Copia de Seguridad"));
    QVERIFY(!d.pieceSize()->isEnabled());
    QCOMPARE(d.choice()->pieceSize, std::uint64_t{0});
    d.inPieces()->setChecked(true);
    QCOMPARE(d.choice()->pieceSize, kDiskettePiece);
    d.pieceSize()->setEditText(QStringLiteral("2,5 MB"));
    QCOMPARE(d.choice()->pieceSize, std::uint64_t{2621440});
    d.pieceSize()->setEditText(QStringLiteral("mucho"));
    QVERIFY(!d.choice());
    d.pieceSize()->setCurrentIndex(0);

    d.show();
    d.saveButton()->click();  // refused: the dialog stays
    QVERIFY(d.isVisible());
    QCOMPARE(seen.pieceSize, kDiskettePiece);
    d.saveButton()->click();
    QVERIFY(!d.isVisible());
    QVERIFY(d.saved());
  }

  void backupAndRestoreThroughTheDialogs() {
    const fs::path dir = testing::installationWithCompany();
    QVERIFY(!dir.empty());
    const fs::path dest = testing::uniqueDir("orv-tst-dest");
    fs::create_directories(dest);
    {
      testing::Terminal t(dir, "TERM1");
      QtBackupScreens screens(t.s);
      Driver driver([&](QWidget* w) {
        if (auto* p = qobject_cast<BackupPickerDialog*>(w)) p->selectButton()->click();
        if (auto* s = qobject_cast<BackupSummaryDialog*>(w)) s->acceptButton()->click();
        if (auto* c = qobject_cast<CompressDialog*>(w); c && c->continueButton()->isEnabled())
          c->continueButton()->click();
        if (auto* s = qobject_cast<SaveDialog*>(w); s && s->saveButton()->isEnabled()) {
          s->destination()->setText(QString::fromStdString(dest.string()));
          s->saveButton()->click();
        }
        if (auto* o = qobject_cast<OriginDialog*>(w)) {
          o->origin()->setText(QString::fromStdString((dest / "EMP00001.PK1").string()));
          o->continueButton()->click();
        }
      });
      QVERIFY(KBCOMPRZIP(t.s, screens, 'B'));
      QVERIFY(fs::exists(dest / "EMP00001.PK1"));
      QVERIFY(t.ui.logContains("Copia terminada. Ficheros respaldados en "));
      QVERIFY(KBCOMPRZIP(t.s, screens, 'R'));
      QVERIFY(t.ui.logContains("La empresa EMP00001 quedó restaurada."));
    }
    fs::remove_all(dir);
    fs::remove_all(dest);
  }
};

QTEST_MAIN(TestBackupScreens)
#include "tst_backup_screens.moc"
