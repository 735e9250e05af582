// The log-in dialog typed into (three attempts, lower case accepted), and
// F4 on a code field: the picker searches by substring and the picked code
// goes back into the variable and the field.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "shell/logic/login.h"
#include "shell/logic/users_table.h"
#include "shell/screens/field_variable.h"
#include "shell/screens/login_dialog.h"
#include "shell/screens/lookup_dialog.h"
#include "shell/screens/lookup_key.h"
#include "shell_qt_fixture.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"

using namespace orv;
using namespace orv::shell;

namespace {

std::vector<UserRecord> oneUser()
{
  UserRecord u;
  // The stored code is normalised before it is hashed, so a lower-case typed code can only match
  // if attempt normalises it the same way.
  u.credential = SecretText(hashCode(normalizeCode("CLAVE7"), HashCost::Minimum));
  u.hashed = true;
  u.nombre = "ANA";
  u.camino = "EMP00001\\";
  u.fields = {{"NOMBRE", "ANA"}};
  std::vector<UserRecord> v;
  v.push_back(std::move(u));
  return v;
}

// Types into the dialog's input and presses its enter button, like a user pressing "&Ingresar".
void type(LoginDialog& d, const QString& text)
{
  QTest::keyClicks(d.input(), text);
  d.enterButton()->click();
}

// Runs `action` once the next modal dialog is up.
template <typename Fn>
void whenModalShown(Fn action)
{
  // F4 opens the lookup modally, and keyClick does not return until it closes. So the action has
  // to run from the nested event loop; it is rescheduled each turn until a LookupDialog is the
  // active modal widget.
  QTimer::singleShot(0, [action] {
    auto* d = qobject_cast<LookupDialog*>(QApplication::activeModalWidget());
    if (!d) {
      whenModalShown(action);
      return;
    }
    action(d);
  });
}

}  // namespace

class TestLoginAndLookup : public QObject {
  Q_OBJECT

 private slots:
  void threeAttemptsThenTheDialogCloses()
  {
    testing::ShellSession t;
    PasswordCheck check(oneUser());
    LoginDialog d(check, t.ui);
    d.show();
    // After the first failure the dialog stays open and its input is emptied.
    type(d, QStringLiteral("mala"));
    QVERIFY(d.isVisible());
    QVERIFY(d.input()->text().isEmpty());
    type(d, QStringLiteral("otra"));
    type(d, QStringLiteral("tercera"));  // the third failure closes it
    QVERIFY(!d.isVisible());
    QVERIFY(!d.accepted());
    int shown = 0;
    for (const auto& l : t.ui.log())
      shown += l == "message|Atención|Password incorrecto !";
    // The third failure closes the dialog without a message, so two messages are shown in all.
    QCOMPARE(shown, 2);
  }

  void lowerCaseCodeIsAccepted()
  {
    testing::ShellSession t;
    PasswordCheck check(oneUser());
    LoginDialog d(check, t.ui);
    d.show();
    // The lower-case text matches CLAVE7: accepted with no message and the input wiped.
    type(d, QStringLiteral("clave7"));
    QVERIFY(d.accepted());
    QVERIFY(t.ui.log().empty());
    QVERIFY(d.input()->text().isEmpty());
  }

  void f4SearchesAndWritesTheCodeBack()
  {
    testing::ShellSession t;
    const std::string path = t.dir.filePath(QStringLiteral("OrvClnt.dbf")).toStdString();
    // A three-column clients table, tagged by code and by name, opened under the alias that
    // CALICLIE names below.
    QVERIFY(tables::createTable(path, {{"CODIGO", 'C', 8, 0}, {"EMPRESA", 'C', 40, 0}, {"NIT", 'C', 15, 0}}));
    auto opened = t.ws.open(path, "Clie0002", {});
    QVERIFY(opened.isOk());
    tables::WorkArea& a = **opened;
    const char* rows[][2] = {{"00000001", "ALMACEN CENTRAL"}, {"00000002", "FERRETERIA ACME"}, {"00000003", "LA ECONOMIA"}};
    for (auto& r : rows) {
      QVERIFY(a.appendBlank().isOk());
      QVERIFY(a.put("CODIGO", expr::Value(r[0])).isOk());
      QVERIFY(a.put("EMPRESA", expr::Value(r[1])).isOk());
    }
    const std::string cdx = t.dir.filePath(QStringLiteral("OrvClntx.cdx")).toStdString();
    QVERIFY(a.createTag(cdx, {.name = "Codigo", .keyExpr = "CODIGO"}).isOk());
    QVERIFY(a.createTag(cdx, {.name = "Empresa", .keyExpr = "EMPRESA"}).isOk());
    QVERIFY(a.setOrder(1).isOk());
    t.rt.vars().set("CFUNCION", expr::Value("VENTAS001"));
    t.rt.vars().set("CALICLIE", expr::Value("Clie0002"));

    // install makes F4 in any field start a lookup. setFieldVariable ties each field to the
    // variable it edits.
    LookupKey lookup(*t.s);
    lookup.install();
    QWidget screen;
    auto* field = new ui::qt::PictureLineEdit(&screen);
    field->setValue(expr::Value("        "), 8);
    setFieldVariable(field, QStringLiteral("mcodigo"));
    auto* other = new ui::qt::PictureLineEdit(&screen);
    other->setValue(expr::Value("   "), 3);
    setFieldVariable(other, QStringLiteral("MEMPRESA"));
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));

    bool shown = false;
    whenModalShown([&](LookupDialog* d) {
      shown = true;
      QCOMPARE(d->windowTitle(), QStringLiteral("Seleccione un dato"));
      // The search box upper-cases what is typed, and the table follows the search as it goes,
      // already standing on 00000003.
      QTest::keyClicks(d->searchInput(), QStringLiteral("econ"));
      QCOMPARE(d->searchInput()->text(), QStringLiteral("ECON"));
      QCOMPARE(a.get("CODIGO")->text(), std::string("00000003"));
      // Return moves from the search box to the grid, and the select button picks the current
      // record.
      QTest::keyClick(d->searchInput(), Qt::Key_Return);  // to the grid
      d->selectButton()->click();
    });
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F4);
    QVERIFY(shown);
    // The pick writes the code and the company name into the variables, and the field shows the
    // code.
    QCOMPARE(t.rt.vars().get("MCODIGO").text(), std::string("00000003"));
    QCOMPARE(t.rt.vars().get("MEMPRESA").text().substr(0, 11), std::string("LA ECONOMIA"));
    QCOMPARE(field->text().trimmed(), QStringLiteral("00000003"));

    shown = false;
    other->setFocus();
    // MEMPRESA has no lookup group, so F4 there opens no dialog.
    QTest::keyClick(other, Qt::Key_F4);  // not a lookup field: nothing opens
    QVERIFY(!shown);
  }
};

QTEST_MAIN(TestLoginAndLookup)
#include "tst_login_and_lookup.moc"
