// The main window: menu bar, panel, pop-up menus gated by the rights, the
// maintenance refusal, screens opened by name, the closing question and the
// terminal name in the message bar.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "shell/logic/menu_tree.h"
#include "shell/logic/rights.h"
#include "shell/logic/screen_dispatch.h"
#include "shell/logic/terminal_identity.h"
#include "shell/screens/button_panel.h"
#include "shell/screens/calculator_dialog.h"
#include "shell/screens/global_keys.h"
#include "shell/screens/main_window.h"
#include "shell/screens/message_bar.h"
#include "shell/screens/popup_menu.h"
#include "shell/screens/shell_window.h"
#include "shell_qt_fixture.h"

using namespace orv;
using namespace orv::shell;

namespace {

// Flattens a menu into its entries in order, skipping separators and putting each submenu's
// entries in its place.
QList<QAction*> leaves(QMenu* menu)
{
  QList<QAction*> out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      continue;
    if (a->menu())
      out << leaves(a->menu());
    else
      out << a;
  }
  return out;
}

// A rights row holding a user name and a single right.
UserRights rightsWith(const char* right, const char* value)
{
  return UserRights::fromRow({{"NOMBRE", "ANA"}, {right, value}});
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  // The menu bar has three top entries. Calendario holds one action whose text shows its F3 key
  // after a tab.
  void menuBarAndTitle()
  {
    testing::ShellSession t;
    MainWindow w(t.ui);
    QCOMPARE(w.windowTitle(), QStringLiteral("Sistema Administrativo Orvanex Desk"));
    QStringList captions;
    for (QAction* a : w.menuBar()->actions())
      captions << a->text();
    QCOMPARE(captions, (QStringList{"&Calculadora", "Calen&dario", "&Salir"}));
    QMenu* cal = w.menuBar()->actions()[1]->menu();
    QVERIFY(cal);
    QCOMPARE(cal->actions().size(), 1);
    QCOMPARE(cal->actions()[0]->text(), QStringLiteral("Calen&dario\tF3"));
    QCOMPARE(cal->actions()[0]->statusTip(), QStringLiteral("Calendario"));
  }

  // The panel has twelve buttons addressed by two indices. Each has a caption, an accessible name,
  // a tooltip, an icon and a fixed size of 150 by 70.
  void panelHasTwelveButtonsWithCaptionsAndTooltips()
  {
    testing::ShellSession t;
    MainWindow w(t.ui);
    ButtonPanel* panel = w.showPanel();
    QCOMPARE(panel->buttons().size(), std::size_t(12));
    QCOMPARE(panel->button(2, 2)->accessibleName(), QStringLiteral("Mantenimiento Bases"));
    QCOMPARE(panel->buttonByCaption(QStringLiteral("Información Clientes/Cobros")), panel->button(1, 1));
    QCOMPARE(panel->button(2, 2)->toolTip(), QStringLiteral("Mantenimiento Bases de Datos"));
    QCOMPARE(panel->button(3, 4)->toolTip(), QStringLiteral("Cerrar aplicación"));
    QCOMPARE(panel->button(1, 1)->size(), QSize(150, 70));
    QVERIFY(!panel->button(1, 1)->icon().isNull());
  }

  // Each digit of V02 governs one of the popup's five entries in order. A blank counts as allowed,
  // and entries past the end of "110" have no digit and stay enabled.
  void rightsGreyTheEntriesOfAPopup_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("third denied") << "110" << QList<bool>{true, true, false, true, true};
    QTest::newRow("blank enables") << "1 1  " << QList<bool>{true, true, true, true, true};
    QTest::newRow("all denied") << "00000" << QList<bool>{false, false, false, false, false};
  }

  void rightsGreyTheEntriesOfAPopup()
  {
    QFETCH(QString, value);
    QFETCH(QList<bool>, enabled);
    QWidget parent;
    const PanelButton* b = panelButtonByPopup("LISTADOFAC");
    QVERIFY(b);
    // The popup is built for the panel button whose popup is LISTADOFAC.
    std::unique_ptr<QMenu> menu(buildPopupMenu(b->menu, rightsWith("V02", value.toLatin1().constData()), &parent));
    const QList<QAction*> entries = leaves(menu.get());
    QCOMPARE(entries.size(), enabled.size());
    for (int i = 0; i < entries.size(); ++i)
      QCOMPARE(entries[i]->isEnabled(), enabled[i]);
    // menuActionText gives the action text stored on an entry, here for the third one.
    QCOMPARE(menuActionText(entries[2]), std::string("CENTROIMPR(\"12003\")"));
    QCOMPARE(entries[3]->statusTip(), QStringLiteral("Análisis de IVA en Ventas"));
  }

  void popupShowsSeparatorsAndSubmenusAsListed()
  {
    QWidget parent;
    const PanelButton* b = panelButtonByPopup("BUILDPOPUP");
    // allowAll enables everything, so only the layout is under test: separators and submenus
    // appear in the listed order.
    std::unique_ptr<QMenu> menu(buildPopupMenu(b->menu, UserRights::allowAll(), &parent));
    QStringList top;
    for (QAction* a : menu->actions())
      top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(top, (QStringList{"&Empresas", "&Bases de Soporte", "&Recalcular Saldos", "&Consecutivos",
                               "Copias de &Seguridad", "-", "&Manejador de Informes", "-", "Con&figuración", "-",
                               "Se&guridad"}));
    QCOMPARE(menu->actions()[0]->statusTip(), QStringLiteral("Seleccionar, Iniciar, Modificar, Eliminar Empresa"));
  }

  void maintenanceRefusedWithoutItsRight()
  {
    testing::ShellSession t;
    // V06 "0" denies the maintenance button at (2, 2). The queued text answers the terminal-code
    // question at start.
    setCurrentRights(t.rt, rightsWith("V06", "0"));
    t.ui.pushText(std::string("0TERMINAL001"));
    ShellWindow shell(*t.s);
    shell.setSelectCompanyOnStart(false);
    QVERIFY(shell.afterFirstShown());
    bool ran = false;
    // AUTOMANTEN is registered after start so that any call to it would come from the click.
    t.rt.functions().add("AUTOMANTEN", [&](expr::Runtime&, std::vector<expr::Value>&) { return ran = true, expr::Value(); });
    t.ui.clearLog();
    shell.window().panel()->button(2, 2)->click();
    QVERIFY(!ran);
    QVERIFY(t.ui.logContains("message|Atención.....|Usuario no autorizado para este proceso"));
  }

  void maintenanceRunsWithItsRight()
  {
    testing::ShellSession t;
    setCurrentRights(t.rt, rightsWith("V06", "1"));
    t.ui.pushText(std::string("CAJA01"));
    ShellWindow shell(*t.s);
    shell.setSelectCompanyOnStart(false);
    QVERIFY(shell.afterFirstShown());
    bool ran = false;
    t.rt.functions().add("AUTOMANTEN", [&](expr::Runtime&, std::vector<expr::Value>&) { return ran = true, expr::Value(); });
    // With V06 "1" the same button runs AUTOMANTEN.
    shell.window().panel()->button(2, 2)->click();
    QVERIFY(ran);
  }

  void screenButtonsOpenByNameOrSaySo()
  {
    testing::ShellSession t;
    t.ui.pushText(std::string("CAJA01"));
    ShellWindow shell(*t.s);
    shell.setSelectCompanyOnStart(false);
    QVERIFY(shell.afterFirstShown());
    t.ui.clearLog();
    // Button (1, 4) first reports that no screen is available. Once LSTTERCEROS is registered, the
    // same click runs it with PROV.
    shell.window().panel()->button(1, 4)->click();
    QVERIFY(t.ui.logContains(std::string("message|Atención.....|") + kNotAvailableText));
    std::string got;
    t.rt.functions().add("LSTTERCEROS", [&](expr::Runtime&, std::vector<expr::Value>& a) {
      got = a.at(0).text();
      return expr::Value();
    });
    shell.window().panel()->button(1, 4)->click();
    QCOMPARE(got, std::string("PROV"));
  }

  void missingTerminalCodeIsAskedForAndWritten()
  {
    testing::ShellSession t;
    // AB is refused and the question is asked again. 0TERMINAL001 is then kept as TERMINAL.001: in
    // USERTERMIN with a trailing backslash, in the message bar, and as a file under GENERCLA next
    // to OrvContD.INI.
    t.ui.pushText(std::string("AB"));            // too short: told so, asked again
    t.ui.pushText(std::string("0TERMINAL001"));
    ShellWindow shell(*t.s);
    shell.setSelectCompanyOnStart(false);
    QVERIFY(shell.afterFirstShown());
    // The first start on a workstation is explained, not reported as a fault.
    QVERIFY(t.ui.logContains(std::string("askText|") + kFirstStartTitle + "|Este es el primer inicio"));
    QVERIFY(!t.ui.logContains("No se pudo identificar esta terminal"));
    QCOMPARE(t.rt.vars().get("USERTERMIN").text(), std::string("TERMINAL.001\\"));
    QCOMPARE(shell.window().messageBar()->terminalText(), QStringLiteral("TERMINAL.001"));
    QVERIFY(QFile::exists(t.dir.filePath(QStringLiteral("GENERCLA/TERMINAL.001"))));
    QVERIFY(QFile::exists(t.dir.filePath(QStringLiteral("OrvContD.INI"))));
  }

  void firstStartProposesACodeFromTheMachineName()
  {
    testing::ShellSession t;  // nobody answers: the proposal is taken as it is
    ShellWindow shell(*t.s);
    shell.setSelectCompanyOnStart(false);
    QVERIFY(shell.afterFirstShown());
    const std::string code = defaultTerminalCode(machineName());
    // With no queued answer the code proposed from the machine name is kept. The message bar shows
    // its display name without the last character, and SETTERMINAL reads the same code back.
    QCOMPARE(t.rt.vars().get("USERTERMIN").text(), *terminalIdentifier(code));
    QCOMPARE(shell.window().messageBar()->terminalText(),
             QString::fromStdString(terminalDisplayName(code)).chopped(1));
    QCOMPARE(SETTERMINAL({"", t.dir.path().toStdString()}), code);
  }

  void unusableTerminalCodeIsReportedAndReplaced()
  {
    testing::ShellSession t;
    // An unusable stored code such as TERM.01 is reported, asked for again, and replaced, here by
    // CAJA01.
    QVERIFY(writeTerminalCode(t.dir.path().toStdString(), "TERM.01"));
    t.ui.pushText(std::string("CAJA01"));
    ShellWindow shell(*t.s);
    shell.setSelectCompanyOnStart(false);
    QVERIFY(shell.afterFirstShown());
    QVERIFY(t.ui.logContains("No se pudo identificar esta terminal"));
    QVERIFY(t.ui.logContains(std::string("askText|") + kTerminalCodeTitle));
    QCOMPARE(t.rt.vars().get("USERTERMIN").text(), std::string("CAJA01\\"));
  }

  void cancelledTerminalCodeAbandonsTheStart()
  {
    testing::ShellSession t;
    // Cancelling the question makes afterFirstShown fail and sets LERRORINIC.
    t.ui.pushText(std::nullopt);
    ShellWindow shell(*t.s);
    QVERIFY(!shell.afterFirstShown());
    QVERIFY(t.rt.vars().get("LERRORINIC").logical());
  }

  void closingAsksAndNoKeepsTheWindow()
  {
    testing::ShellSession t;
    MainWindow w(t.ui);
    w.show();
    // No keeps the window open after the question. Si lets it close.
    t.ui.pushButton("No");
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(t.ui.logContains("ask|Seleccione su opción|Desea terminar su sesión ?"));
    t.ui.pushButton("Si");
    QVERIFY(w.close());
  }

  void f2OpensTheProgramsCalculator()
  {
    // A desktop calculator on the search path is not what F2 opens.
    QTemporaryDir bin;
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "xcalc"}) {
      QFile f(bin.filePath(QString::fromLatin1(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\nexit 0\n");
      f.close();
      f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);

    testing::ShellSession t;
    GlobalKeys keys(*t.s);
    keys.install();
    QWidget screen;
    screen.show();
    QApplication::setActiveWindow(&screen);
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QTest::keyClick(&screen, Qt::Key_F2);
    // PATH is restored as soon as the key has been handled.
    qputenv("PATH", path);
    auto* calc = screen.findChild<CalculatorDialog*>();
    QVERIFY(calc);
    QTRY_VERIFY(calc->isVisible());
    QCOMPARE(calc->windowTitle(), QStringLiteral("Calculadora"));
    // Typing 12+3= shows 15.
    QTest::keyClicks(calc, QStringLiteral("12+3="));
    QCOMPARE(calc->display(), QStringLiteral("15"));
    // F2 again brings the same one forward.
    QTest::keyClick(&screen, Qt::Key_F2);
    // A second F2 brings the existing calculator forward instead of opening another.
    QCOMPARE(screen.findChildren<CalculatorDialog*>().size(), 1);
    calc->close();
  }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
