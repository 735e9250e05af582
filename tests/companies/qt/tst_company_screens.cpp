// The company screens with their Qt dialogs: the form (refused save keeps it
// open, "&Cancelar" saves nothing), the picker, and a creation, a selection
// and a file copy run through the dialogs, with the copy dialog's lines.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "companies/logic/company_copy.h"
#include "companies/logic/company_creation.h"
#include "companies/logic/company_selection.h"
#include "companies/screens/company_form_dialog.h"
#include "companies/screens/company_picker_dialog.h"
#include "companies/screens/copy_files_dialog.h"
#include "companies/screens/qt_company_screens.h"
#include "tests/companies/company_test_support.h"
#include "tests/ui/qt/field_keys.h"
#include "tests/ui/qt/modal_helper.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/picture_line_edit.h"

using namespace orv;
using namespace orv::companies;
using companies::testing::Station;
namespace fs = std::filesystem;

namespace {

// Runs `act` once the next modal dialog is up, and closes it afterwards
// whatever a failed check left open.
void whenShown(const std::function<void(QDialog*)>& act) {
  // A zero-delay timer fires once the modal dialog's own event loop runs, so act sees the dialog
  // up. If no modal widget is active, nothing is done. The QPointer becomes null if act deletes
  // the dialog, so the final close never touches a destroyed object.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    QPointer<QDialog> guard(dialog);
    act(dialog);
    if (guard && guard->isVisible()) guard->done(QDialog::Rejected);
  });
}

// The field is looked up by its label. A missing field fails QVERIFY, which returns only from
// typeInto. The field gets focus before the keys are sent, as it would when a user moves into it.
void typeInto(CompanyFormDialog* form, const char* label, const QString& text) {
  ui::qt::PictureLineEdit* field = form->field(QString::fromUtf8(label));
  QVERIFY(field);
  field->setFocus();
  QTest::keyClicks(field, text);
}

}  // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after each one.
class TestCompanyScreens : public QObject {
  Q_OBJECT

  fs::path dir_;

 private slots:
  // Every test function gets a fresh installation under a fixed name, and cleanup removes it.
  void init() {
    dir_ = companies::testing::freshInstallation("orv_tst_companies");
    QVERIFY(!dir_.empty());
  }
  void cleanup() { fs::remove_all(dir_); }

  // The save callback refuses the first try (tries becomes 1) and accepts the second if the name
  // is set. The inner timer is queued first, so it rejects the dialog if a failed check returns
  // from the outer lambda early.
  void formKeepsOpenUntilTheSaveAccepts() {
    CompanyForm form = newCompanyForm("00001");
    int tries = 0;
    CompanyFormDialog dialog(form, [&](CompanyForm& f) { return ++tries > 1 && !f.name.empty(); });
    QTimer::singleShot(0, &dialog, [&] {
      QTimer::singleShot(0, &dialog, [&] {
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
      });
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Iniciar Empresa"));
      QCOMPARE(dialog.acceptButton()->toolTip(), QStringLiteral("Graba datos de la empresa"));
      typeInto(&dialog, "Nombre/Razón Social", QStringLiteral("acme ltda"));
      typeInto(&dialog, "E-mail", QStringLiteral("Ventas@Acme.co"));
      dialog.acceptButton()->click();  // the save refuses: the form stays
      QVERIFY(dialog.isVisible());
      dialog.acceptButton()->click();
    });
    dialog.run();
    QVERIFY(dialog.saved());
    // The name typed in lower case is stored in upper case, the e-mail keeps its case, and the
    // folder comes from the code given to newCompanyForm.
    QCOMPARE(form.name, std::string("ACME LTDA"));
    QCOMPARE(form.email, std::string("Ventas@Acme.co"));
    QCOMPARE(form.folder, std::string("EMP00001"));
  }

  void impossibleStartDateIsToldAndCorrected() {
    CompanyForm form = newCompanyForm("00001");
    CompanyFormDialog dialog(form, [](CompanyForm&) { return true; });
    QString told;
    QTimer::singleShot(0, &dialog, [&] {
      // The destructor runs on every way out of the lambda, including an early return from a
      // failed QVERIFY. This stops dialog.run() from waiting forever.
      struct Closer {  // whatever a failed check leaves open
        CompanyFormDialog& d;
        ~Closer() {
          if (d.isVisible()) d.done(QDialog::Rejected);
        }
      } closer{dialog};
      QApplication::setActiveWindow(&dialog);
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      // The form fits a 1024x768 screen.
      QVERIFY(dialog.width() <= 1024 && dialog.height() <= 740);
      typeInto(&dialog, "Nombre/Razón Social", QStringLiteral("acme"));
      typeInto(&dialog, "CC/Nit", QStringLiteral("900123"));
      ui::qt::PictureLineEdit* date = dialog.field(QStringLiteral("Fecha inicial"));
      ui::qt::PictureLineEdit* mail = dialog.field(QStringLiteral("E-mail"));
      QTest::mouseClick(date, Qt::LeftButton, {}, ui::qt::test::pointBefore(date, 0));
      QTRY_VERIFY(date->hasFocus());
      // The digits are typed without separators. The message expected below shows them read as
      // 31-02-2026.
      QTest::keyClicks(date, QStringLiteral("31022026"));
      // Leaving by a click elsewhere: the message, and the date keeps the focus.
      ui::qt::test::whenAlert([&](QWidget* box) {
        if (auto* text = box->findChild<QLabel*>(QStringLiteral("alertText"))) told = text->text();
        ui::qt::test::buttonByCaption(box, QStringLiteral("&Ok"))->click();
      });
      QTest::mouseClick(mail, Qt::LeftButton, {}, ui::qt::test::pointBefore(mail, 0));
      QTRY_VERIFY(!told.isEmpty());
      QTRY_VERIFY(date->hasFocus());
      // Typing goes into the date again.
      ui::qt::test::typeScript(date, QStringLiteral("{Home}28"));
      dialog.acceptButton()->click();
    });
    dialog.run();
    QVERIFY2(told.contains(QStringLiteral("31-02-2026 no existe")), qPrintable(told));
    QVERIFY(dialog.saved());
    QCOMPARE(form.start, *expr::Date::fromYmd(2026, 2, 28));
  }

  // Cancel must not call the save callback. The form's name stays empty even though "acme" was
  // typed into the dialog.
  void cancelSavesNothing() {
    CompanyForm form = newCompanyForm("00001");
    bool called = false;
    CompanyFormDialog dialog(form, [&](CompanyForm&) { return called = true; });
    QTimer::singleShot(0, &dialog, [&] {
      QTimer::singleShot(0, &dialog, [&] {
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
      });
      QCOMPARE(dialog.cancelButton()->toolTip(), QString::fromUtf8("Cancela inclusión de datos"));
      typeInto(&dialog, "Nombre/Razón Social", QStringLiteral("acme"));
      dialog.cancelButton()->click();
    });
    dialog.run();
    QVERIFY(!called);
    QVERIFY(!dialog.saved());
    QCOMPARE(form.name, std::string());
  }

  // The picker is given start row 1 and must show it as current, with two frozen columns. Moving
  // to row 2 and emitting activated for it makes picked() return 2.
  void pickerStartsOnTheGivenRowAndPicksWithEnter() {
    std::vector<CompanyRow> rows(3);
    rows[0].name = "ALFA";
    rows[0].camino = "EMP00001";
    rows[1].name = "BETA";
    rows[1].camino = "EMP00002";
    rows[2].name = "GAMMA";
    rows[2].camino = "EMP00003";
    CompanyPickerDialog picker(rows, 1);
    QTimer::singleShot(0, &picker, [&] {
      QTimer::singleShot(0, &picker, [&] {
        if (picker.isVisible()) picker.done(QDialog::Rejected);
      });
      QCOMPARE(picker.windowTitle(), QStringLiteral("Seleccione una empresa"));
      QCOMPARE(picker.grid()->currentIndex(), 1);
      QCOMPARE(picker.grid()->frozenColumns(), 2);
      picker.grid()->setCurrentIndex(2);
      emit picker.grid()->activated(picker.grid()->currentRowId(), 0);
    });
    picker.exec();
    QCOMPARE(picker.picked(), 2);
  }

  // QtCompanyScreens runs end to end. whenShown fills and accepts the form that DATOSEMPR opens,
  // then accepts the picker's current row for SELEEMPR0. This selects EMP00001 and sets TERM1's
  // activity to "S".
  void creationSelectionAndCopyThroughTheDialogs() {
    Station st(dir_, "TERM1");
    QtCompanyScreens screens(st.s);
    whenShown([](QDialog* d) {
      auto* form = qobject_cast<CompanyFormDialog*>(d);
      QVERIFY(form);
      typeInto(form, "Nombre/Razón Social", QStringLiteral("alfa"));
      typeInto(form, "CC/Nit", QStringLiteral("800"));
      form->acceptButton()->click();
    });
    QVERIFY(DATOSEMPR(st.s, screens, 'I'));
    QCOMPARE(st.var("G_CAMINO"), std::string("EMP00001\\"));

    whenShown([](QDialog* d) {
      auto* picker = qobject_cast<CompanyPickerDialog*>(d);
      QVERIFY(picker);
      emit picker->grid()->activated(picker->grid()->currentRowId(), 0);
    });
    QVERIFY(SELEEMPR0(st.s, screens));
    QCOMPARE(companies::testing::activity(dir_ / "EMP00001", "TERM1"), std::string("S"));

    // A copy through the dialog with its two meters.
    CopyFilesDialog* seen = nullptr;
    QString source, bytes;
    int fileMeter = 0, totalMeter = 0;
    // Spy forwards to the real screens, except that duplicateDialog and deleteDialog do nothing.
    // runCopy wraps the work so that after reads the meter at once, still inside the real runCopy.
    class Spy final : public CompanyScreens {
     public:
      explicit Spy(QtCompanyScreens& real) : real_(real) {}
      std::optional<int> pickCompany(const std::vector<CompanyRow>& r, int i) override {
        return real_.pickCompany(r, i);
      }
      bool editCompany(CompanyForm& f, char m, const std::function<bool(CompanyForm&)>& s) override {
        return real_.editCompany(f, m, s);
      }
      void duplicateDialog(const std::function<std::vector<CompanyRow>()>&,
                           const std::function<void(const CompanyRow&, const DuplicationOptions&)>&) override {}
      void deleteDialog(const std::function<std::vector<CompanyRow>()>&,
                        const std::function<bool(const CompanyRow&)>&) override {}
      void runCopy(const std::function<void(CopyMeter&)>& work) override {
        real_.runCopy([&](CopyMeter& m) {
          work(m);
          after(m);
        });
      }
      void showTitle(const std::string& t) override { real_.showTitle(t); }
      std::function<void(CopyMeter&)> after;

     private:
      QtCompanyScreens& real_;
    } spy(screens);
    // Values are kept only when the meter is a CopyFilesDialog. Otherwise seen stays null and the
    // QVERIFY below fails.
    spy.after = [&](CopyMeter& m) {
      seen = dynamic_cast<CopyFilesDialog*>(&m);
      if (!seen) return;
      source = seen->sourceText();
      bytes = seen->bytesText();
      fileMeter = seen->fileMeter();
      totalMeter = seen->totalMeter();
    };
    const fs::path from = dir_ / "EMP00001" / "OrvClnt.dbf";
    const fs::path to = dir_ / "EMP00001" / "Copia.dbf";
    // One file is copied onto one target. Both meters are expected at 1000 once the single file is
    // done. The source line shows the path relative to the installation, and the bytes line shows
    // the file's size.
    QVERIFY(COPYFILES(st.s, spy, {from}, {to}, 100));
    QVERIFY(seen);
    QCOMPARE(source, QString::fromUtf8("Origen: EMP00001\\OrvClnt.dbf"));
    QCOMPARE(bytes, QStringLiteral("Bytes copiados: ") + QString::number(fs::file_size(from)));
    QCOMPARE(fileMeter, 1000);
    QCOMPARE(totalMeter, 1000);
    QCOMPARE(fs::file_size(to), fs::file_size(from));
  }
};

QTEST_MAIN(TestCompanyScreens)
#include "tst_company_screens.moc"
