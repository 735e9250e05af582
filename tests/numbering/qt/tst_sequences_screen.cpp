// "Consecutivos de Documentos": the grid over the company's sequences, the
// read-only frozen name, the next number edited in place (an empty one
// refused) and "&Salir" closing the table.
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "numbering/screens/sequences_screen.h"
#include "tests/numbering/test_company.h"
#include "ui/qt/browse_grid.h"

using namespace orv;
using numbering::testing::Terminal;

class TestSequencesScreen : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    dir_ = numbering::testing::makeInstallation("orv_tst_seq");
    QVERIFY(!dir_.empty());
  }
  void cleanupTestCase() { std::filesystem::remove_all(dir_); }

  void editsTheNextNumberInPlace() {
    Terminal t(dir_, "TERM1");
    numbering::SequencesScreen screen(t.s);
    bool checked = false;
    QTimer::singleShot(0, &screen, [&] {
      // Whatever a failed check leaves, the screen closes afterwards.
      QTimer::singleShot(0, &screen, [&] {
        if (screen.isVisible()) screen.done(QDialog::Rejected);
      });
      ui::qt::BrowseGrid* grid = screen.grid();
      QCOMPARE(screen.windowTitle(), QString::fromUtf8("Consecutivos de Documentos"));
      QCOMPARE(grid->columns().size(), std::size_t(2));
      QCOMPARE(grid->columns()[0].title, QStringLiteral("DOCUMENTO"));
      QCOMPARE(grid->columns()[1].title, QStringLiteral("NUMERO"));
      QCOMPARE(grid->frozenColumns(), 1);
      QVERIFY(!grid->columns()[0].isEditable);
      QVERIFY(grid->columns()[1].isEditable);
      QVERIFY(grid->pageRowCount() >= 9);
      QCOMPARE(grid->model()->pageRow(0).texts[0].trimmed(), QStringLiteral("Factura de Venta"));

      QVERIFY(grid->commitEdit(0, 1, expr::Value("00000100")));
      QVERIFY(!grid->commitEdit(0, 1, expr::Value("        ")));
      QVERIFY(t.ui.logContains("Debe ingresar"));
      QVERIFY(!grid->commitEdit(0, 0, expr::Value("OTRA COSA")));

      QPushButton* salir = nullptr;
      for (auto* b : screen.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Salir")) salir = b;
      QVERIFY(salir);
      QCOMPARE(salir->toolTip(), QStringLiteral("Salir de Consecutivos de Documentos"));
      checked = true;
      salir->click();
    });
    screen.run();
    QVERIFY(checked);
    QCOMPARE(numbering::testing::storedNumber(t, "FV"), std::string("00000100"));
    QCOMPARE(int(t.ws.openAreas().size()), 0);
  }

 private:
  std::filesystem::path dir_;
};

QTEST_MAIN(TestSequencesScreen)
#include "tst_sequences_screen.moc"
