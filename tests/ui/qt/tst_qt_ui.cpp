// The Qt side of the UI adapter: captions and titles exactly as given, line
// breaks in messages, closing a question, the text prompt and the list, the
// progress dialog that the user cannot close, the waiting notice and tones.
#include <QLabel>
#include <QTableView>
#include <QProgressBar>
#include <QTest>

#include <cmath>
#include <stdexcept>

#include "modal_helper.h"
#include "ui/qt/alert_dialog.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/meter_dialog.h"
#include "ui/qt/notice_window.h"
#include "ui/qt/qt_ui.h"
#include "ui/qt/tone_synth.h"

using namespace orv::ui;
using namespace orv::ui::qt;
using namespace orv::ui::qt::test;

// Checks the Qt dialogs behind QtUi, each called as a blocking modal while a whenModal handler
// installed beforehand inspects the box and presses a button or closes it. The tests check button
// captions and titles kept exactly, line breaks in messages, the index or empty result when a
// choice is closed or cancelled, the text prompt and the list chooser. They also check that the
// progress meter ignores the user's attempts to close it and goes away on an exception. Finally
// they check the blinking non-modal notice tied to its handle, and that tones neither block nor
// lose their frequencies.
class TstQtUi : public QObject {
  Q_OBJECT

 private slots:
  void buttonCaptions_data();
  void buttonCaptions();
  void lineBreaks_data();
  void lineBreaks();
  void closingChoosesNothing();
  void sharedDialogs();
  void askTextUsesPicture();
  void askTextCancelled();
  void chooseRow();
  void progressCannotBeClosed();
  void progressClosesOnError();
  void noticeBlinksUntilReleased();
  void tonesDoNotBlock();
  void toneSamples();
};

void TstQtUi::buttonCaptions_data()
{
  QTest::addColumn<QStringList>("captions");
  QTest::addColumn<int>("press");
  QTest::newRow("yes/no") << QStringList{"   &Si   ", "   &No   "} << 1;
  QTest::newRow("semaphore") << QStringList{"Abandonar", "Seguir"} << 0;
  QTest::newRow("purge, No first") << QStringList{"  &No  ", "  &Si  "} << 1;
  QTest::newRow("one wide button") << QStringList{"     &OK     "} << 0;
}

void TstQtUi::buttonCaptions()
{
  QFETCH(QStringList, captions);
  QFETCH(int, press);
  QtUi ui;
  QStringList seen;
  QString title;
  // The handler collects every caption it finds, then presses the one at press, and ask must
  // return that index.
  whenModal([&](QWidget* box) {
    title = box->windowTitle();
    for (const QString& c : captions)
      if (buttonByCaption(box, c)) seen << c;
    buttonByCaption(box, captions.at(press))->click();
  });
  std::vector<std::string> buttons;
  for (const QString& c : captions)
    buttons.push_back(c.toStdString());
  QCOMPARE(ui.ask("Seguro desea proceder ?", "Atención.....", buttons, Icon::Question), press);
  QCOMPARE(seen, captions);
  QCOMPARE(title, QStringLiteral("Atención....."));
}

void TstQtUi::lineBreaks_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  // A semicolon in the text becomes a line break.
  QTest::newRow("semicolon") << "Por favor reintente más tarde.;En el momento hay Usuarios usando el Sistema."
                             << "Por favor reintente más tarde.\nEn el momento hay Usuarios usando el Sistema.";
  // Each CR LF pair becomes one line break, so the blank line between Campos and Por favor stays.
  QTest::newRow("CR LF") << "Datos incompletos:\r\nCampos\r\n\r\nPor favor" << "Datos incompletos:\nCampos\n\nPor favor";
  QTest::newRow("plain") << "Código ya existe" << "Código ya existe";
}

void TstQtUi::lineBreaks()
{
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QtUi ui;
  QString label;
  whenModal([&](QWidget* box) {
    label = box->findChild<QLabel*>(QStringLiteral("alertText"))->text();
    buttonByCaption(box, QStringLiteral("&Ok"))->click();
  });
  ui.message(text.toStdString(), "Atención.....!!!", Icon::Stop);
  QCOMPARE(label, shown);
}

void TstQtUi::closingChoosesNothing()
{
  QtUi ui;
  whenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  // Escape closes the question without a choice, and ask returns -1.
  QCOMPARE(ui.ask("Desea terminar su sesión ?", "Seleccione su opción", {"Si", "No"}, Icon::Question), -1);
}

void TstQtUi::sharedDialogs()
{
  QtUi ui;
  QString title;
  whenModal([&](QWidget* box) {
    title = box->windowTitle();
    buttonByCaption(box, QStringLiteral("   &Si   "))->click();
  });
  // DECIS answers S when the padded Si button is pressed, and its box carries the title checked
  // next.
  QCOMPARE(DECIS(ui, "Borrar este registro ?"), std::string("S"));
  QCOMPARE(title, QStringLiteral("Seleccione su opción"));

  // Closing the box without a button counts as N.
  whenModal([](QWidget* box) { box->close(); });
  QCOMPARE(DECIS(ui, "Borrar este registro ?"), std::string("N"));

  whenModal([&](QWidget* box) {
    title = box->windowTitle();
    buttonByCaption(box, QStringLiteral("&Ok"))->click();
  });
  // PARE shows a single Ok message under its own title.
  PARE(ui, "Registro no está disponible.");
  QCOMPARE(title, QStringLiteral("Atención.....!!!"));
}

void TstQtUi::askTextUsesPicture()
{
  QtUi ui;
  whenModal([](QWidget* dialog) {
    QWidget* field = dialog->findChild<QWidget*>(QStringLiteral("promptField"));
    QTest::keyClicks(field, QStringLiteral("p-001"));
    buttonByCaption(dialog, QStringLiteral("&Aceptar"))->click();
  });
  // The @! picture upper-cases p-001 as it is typed.
  const std::optional<std::string> typed = ui.askText("Código Producto", "Buscar", "", "@!");
  QVERIFY(typed.has_value());
  QCOMPARE(QString::fromStdString(*typed), QStringLiteral("P-001"));
}

void TstQtUi::askTextCancelled()
{
  QtUi ui;
  whenModal([](QWidget* dialog) { buttonByCaption(dialog, QStringLiteral("&Cancelar"))->click(); });
  // Cancel gives no value, even with a starting text.
  QVERIFY(!ui.askText("Código Producto", "Buscar", "ABC", "").has_value());
}

void TstQtUi::chooseRow()
{
  QtUi ui;
  whenModal([](QWidget* dialog) {
    auto* grid = dialog->findChild<ArrayGrid*>();
    // The list starts on row 0, Down moves to row 1, and Return picks it.
    QTest::keyClick(grid->view(), Qt::Key_Down);
    QTest::keyClick(grid->view(), Qt::Key_Return);
  });
  const int picked = ui.choose("Seleccione un dato", {"Código", "Nombre"},
                               {{"C01", "ACME"}, {"C02", "BETA"}, {"C03", "GAMMA"}}, 0);
  QCOMPARE(picked, 1);

  // The cancel caption here has its ampersand before n, and cancelling returns -1.
  whenModal([](QWidget* dialog) { buttonByCaption(dialog, QStringLiteral("Ca&ncelar"))->click(); });
  QCOMPARE(ui.choose("Seleccione un dato", {"Código"}, {{"C01"}}, 0), -1);
}

void TstQtUi::progressCannotBeClosed()
{
  QtUi ui;
  bool checked = false;
  // The callback runs while the meter dialog is the active modal widget, so it can inspect the
  // dialog directly.
  ui.runWithProgress("Procesando...", "Por favor espere", [&](Progress& p) {
    auto* dialog = qobject_cast<MeterDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Por favor espere"));
    QCOMPARE(dialog->text(), QStringLiteral("Procesando..."));
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("meterBar"));
    // Before any total is set, the bar's maximum is 10.
    QCOMPARE(bar->maximum(), 10);

    // Both close() and Escape are ignored, and the dialog stays visible.
    dialog->close();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());

    p.setTotal(200);
    p.setValue(50);
    p.setText("Procesando información. Por favor espere");
    QCOMPARE(bar->maximum(), 200);
    QCOMPARE(bar->value(), 50);
    QCOMPARE(dialog->text(), QStringLiteral("Procesando información. Por favor espere"));
    // 5,000,000,000 does not fit an int, so the bar is checked by ratio: 2,500,000,000 of it must
    // show as exactly half.
    p.setTotal(5'000'000'000L);  // totals past an int still show
    p.setValue(2'500'000'000L);
    QCOMPARE(static_cast<double>(bar->value()) / bar->maximum(), 0.5);
    checked = true;
  });
  QVERIFY(checked);
  // Once the callback returns, the meter dialog is no longer the active modal widget.
  QVERIFY(!qobject_cast<MeterDialog*>(QApplication::activeModalWidget()));
}

void TstQtUi::progressClosesOnError()
{
  QtUi ui;
  // The callback's exception comes out of runWithProgress, and afterwards no meter dialog may
  // remain visible.
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui.runWithProgress("Procesando...", "Por favor espere", [](Progress&) {
    throw std::runtime_error("fallo");
  }));
  for (QWidget* w : QApplication::topLevelWidgets())
    QVERIFY(!(qobject_cast<MeterDialog*>(w) && w->isVisible()));
}

void TstQtUi::noticeBlinksUntilReleased()
{
  QWidget mainWindow;
  mainWindow.resize(800, 600);
  mainWindow.show();
  QtUi ui(&mainWindow);
  // The notice window is created as a child of mainWindow and lives as long as the handle.
  std::unique_ptr<Notice> handle = ui.notice("Procesando información. Por favor espere");
  auto* window = mainWindow.findChild<NoticeWindow*>();
  QVERIFY(window);
  QPointer<NoticeWindow> watch(window);
  QVERIFY(window->isVisible());
  QVERIFY(!window->isModal());
  QCOMPARE(window->size(), QSize(500, 70));
  QCOMPARE(window->text(), QStringLiteral("Procesando información. Por favor espere"));
  QVERIFY(window->animating());
  // The frame number must change on its own while the event loop runs, which shows the notice is
  // animating.
  const int frame = window->frame();
  QTRY_VERIFY(window->frame() != frame);
  // Resetting the handle must destroy the window, which the QPointer shows by turning null.
  handle.reset();
  QVERIFY(watch.isNull());
}

void TstQtUi::tonesDoNotBlock()
{
  QtUi ui;
  QElapsedTimer t;
  t.start();
  KBBELL(ui);
  // Pairs are hertz and milliseconds, as toneSamples shows, so this asks for two seconds of tone.
  // Returning within one second shows the call does not wait for it.
  ui.tones({{3000, 2000}});
  QVERIFY(t.elapsed() < 1000);
}

void TstQtUi::toneSamples()
{
  const int rate = 22050;
  const std::vector<std::int16_t> s = synthesizeTones({{125, 400}, {0, 100}, {300, 400}}, rate);
  // 400 + 100 + 400 ms is 0.9 s, which is 19845 samples at 22050 Hz.
  QCOMPARE(static_cast<int>(s.size()), rate * 9 / 10);
  // Counts sign changes between neighbouring samples. A sine changes sign twice per cycle.
  auto crossings = [&](int from, int count) {
    int n = 0;
    for (int i = from + 1; i < from + count; ++i)
      if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
  };
  const int part = rate * 4 / 10;
  // 125 Hz for 0.4 s gives 50 cycles, or 100 sign changes, with a tolerance of two.
  QVERIFY(std::abs(crossings(0, part) - 100) <= 2);          // 125 Hz for 0.4 s
  QCOMPARE(crossings(part, rate / 10), 0);                    // silence
  // 300 Hz for 0.4 s gives 120 cycles, or 240 sign changes.
  QVERIFY(std::abs(crossings(part + rate / 10, part) - 240) <= 2);  // 300 Hz
}

QTEST_MAIN(TstQtUi)
#include "tst_qt_ui.moc"
