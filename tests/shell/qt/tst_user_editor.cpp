// The user and rights editor on screen: the users of the copy, a right
// flipped from the list, a user removed after the question, the copy saved
// over the users table only when asked to, and the closing question asked
// however the editor is closed.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "shell/logic/login.h"
#include "shell/logic/rights.h"
#include "shell/logic/user_editor.h"
#include "shell/logic/users_table.h"
#include "shell/screens/user_editor_dialog.h"
#include "shell/screens/user_form_dialog.h"
#include "shell_qt_fixture.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/qt/alert_dialog.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/choice_dialog.h"
#include "ui/qt/qt_ui.h"

using namespace orv;
using namespace orv::shell;

namespace {

// Builds the users table in the session's program directory and fills it through the alias "W".
// Each pair becomes one row: the code is normalised and then hashed into kHashField, the name goes
// to NOMBRE, and CAMINO is "EMP00001\". All twenty right strings get kAllRights. A failing QVERIFY
// here returns only from this helper; the calling test goes on.
void writeUsers(testing::ShellSession& t, std::initializer_list<std::pair<const char*, const char*>> users)
{
  const std::string path = usersTablePath(t.s->programDir.string());
  QVERIFY(tables::createTable(path, usersTableFields()));
  auto a = t.ws.open(path, "W", {});
  QVERIFY(a.isOk());
  for (const auto& [code, name] : users) {
    QVERIFY((*a)->appendBlank().isOk());
    // The code is normalised before hashing, so a later match against normalizeCode of "alfa1" or
    // "ALFA1" finds this row.
    QVERIFY((*a)->put(kHashField, expr::Value(hashCode(normalizeCode(code), HashCost::Minimum))).isOk());
    QVERIFY((*a)->put("NOMBRE", expr::Value(name)).isOk());
    QVERIFY((*a)->put("CAMINO", expr::Value("EMP00001\\")).isOk());
    // "%02d" yields V01 to V20; the 8-byte buffer holds "V20" and its terminator with room to
    // spare.
    for (int i = 1; i <= 20; ++i) {
      char field[8];
      std::snprintf(field, sizeof field, "V%02d", i);
      QVERIFY((*a)->put(field, expr::Value(std::string(kAllRights))).isOk());
    }
  }
  // Closing "W" releases the table, so the editor opened afterwards can take it.
  QVERIFY(t.ws.close("W"));
}

// Reads a cell from the grid's row data rather than from its view. A row outside the data, or a
// value that is not text, gives an empty QString.
QString cell(ui::qt::ArrayGrid* g, int row, int column)
{
  const auto& rows = g->rows();
  if (row < 0 || row >= static_cast<int>(rows.size()))
    return {};
  const expr::Value& v = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  return v.isText() ? QString::fromStdString(v.text()) : QString();
}

// Runs `action` once a modal dialog of type T is up.
template <typename T>
void whenModalIs(std::function<void(T*)> action)
{
  // A modal dialog's exec blocks the caller, so the wait is driven by a 5 ms timer that fires from
  // the event loop running inside exec. It keeps polling until a matching dialog appears.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    // qobject_cast gives null while another kind of dialog is the active modal, so the timer waits
    // past it.
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!modal || !modal->isVisible())
      return;
    // The timer is stopped before the action runs. An action that opens another modal blocks
    // inside it, and the timer would otherwise fire again and repeat the action on the same
    // dialog.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

// Compares the full caption, mnemonic '&' included, so callers pass "&Grabar" and not "Grabar".
// Returns null when no button has that caption.
QPushButton* button(QWidget* dialog, const QString& caption)
{
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == caption)
      return b;
  return nullptr;
}

// Writes ContEmpr.Ini with one company: code "00001", folder "EMP00001", name ACME. The tests that
// create a user through the form need this.
void writeCompanies(testing::ShellSession& t)
{
  const std::string path = (t.s->programDir / "ContEmpr.Ini").string();
  QVERIFY(tables::createTable(path, {{"CODEMPR", 'C', 5, 0}, {"CAMINO", 'C', 8, 0}, {"EMPRESA", 'C', 40, 0}}));
  auto a = t.ws.open(path, "C", {});
  QVERIFY(a.isOk());
  QVERIFY((*a)->appendBlank().isOk());
  QVERIFY((*a)->put("CODEMPR", expr::Value("00001")).isOk());
  QVERIFY((*a)->put("CAMINO", expr::Value("EMP00001")).isOk());
  QVERIFY((*a)->put("EMPRESA", expr::Value("ACME")).isOk());
  QVERIFY(t.ws.close("C"));
}

}  // namespace

class TestUserEditor : public QObject {
  Q_OBJECT

 private slots:
  // Calls the dialog's methods directly, with no modal loop. The questions are answered from the
  // scripted UI queue.
  void flipDeleteAndSave()
  {
    testing::ShellSession t;
    writeUsers(t, {{"ALFA1", "ANA"}, {"BETA2", "BERTA"}});
    {
      auto ed = UserEditor::open(*t.s, HashCost::Minimum);
      QVERIFY(ed.isOk());
      UserEditorDialog d(*t.s, **ed);
      // Choosing group 0 and refreshing fills the rights grid. Every right was written as
      // kAllRights, so the first mark in column 1 reads "Si".
      d.groupChoice()->setCurrentIndex(0);
      d.refreshRights();
      QVERIFY(!d.rightsGrid()->rows().empty());
      QCOMPARE(cell(d.rightsGrid(), 0, 1), QStringLiteral("Si"));
      d.rightsGrid()->setCurrentIndex(0);
      // The flip changes only the editor's copy. changed() turning true is what later makes
      // closing ask to save.
      d.flipCurrentRight();
      QCOMPARE(cell(d.rightsGrid(), 0, 1), QStringLiteral("No"));
      QVERIFY((*ed)->changed());

      // The queued "No" declines the first removal. The log line names ANA, the user under the
      // cursor; the queued "Si" then lets the second deleteUser remove her.
      t.ui.pushButton("No");
      d.deleteUser();
      QVERIFY(t.ui.logContains("ask|Atención....|¿ Seguro desea dar de baja al Usuario  ANA ?"));
      t.ui.pushButton("Si");
      d.deleteUser();
      // The inner braces end the dialog and the editor before the table is read back. While the
      // editor is open the table is held and readUsers would fail.
      QVERIFY((*ed)->save().isOk());
    }
    auto users = readUsers(t.ws, t.s->programDir.string(), "CHK");
    QVERIFY(users.isOk());
    QCOMPARE(users->size(), std::size_t(1));
    QCOMPARE((*users)[0].nombre, std::string("BERTA"));
    // Only the hash is stored, so the check goes through matches with the normalised code.
    QVERIFY((*users)[0].matches(normalizeCode("BETA2")));
  }

  // A user created through the form, then the editor closed: by Escape, by
  // "&Salir" or by the window's close button, the question comes and
  // "Grabar" keeps the new user.
  void closingAfterANewUserAsks_data()
  {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Salir") << "salir";
    QTest::newRow("close button") << "close";
  }

  // The form waiter is registered before "&Nuevo" is clicked, because that click blocks inside the
  // form's exec. QTRY_COMPARE then polls until the grid shows the second user.
  void closingAfterANewUserAsks()
  {
    QFETCH(QString, how);
    testing::ShellSession t;
    writeUsers(t, {{"ALFA1", "ANA"}});
    writeCompanies(t);
    bool formSeen = false;
    whenModalIs<UserEditorDialog>([&](UserEditorDialog* editor) {
      whenModalIs<UserFormDialog>([&](UserFormDialog* form) {
        formSeen = true;
        auto edits = form->findChildren<QLineEdit*>();
        // At least three edits are expected; the first takes the code and the second the name.
        QVERIFY(edits.size() >= 3);
        edits[0]->setFocus();
        QTest::keyClicks(edits[0], QStringLiteral("beta2"));
        QTest::keyClicks(edits[1], QStringLiteral("berta"));
        for (QWidget* w : form->findChildren<QWidget*>())
          if (w->toolTip() == QStringLiteral("Seleccione una empresa"))
            QTest::mouseClick(w, Qt::LeftButton);  // the scripted picker takes the first company
        QTest::mouseClick(button(form, QStringLiteral("&Grabar")), Qt::LeftButton);
      });
      QTest::mouseClick(button(editor, QStringLiteral("&Nuevo")), Qt::LeftButton);
      QTRY_COMPARE(editor->usersGrid()->pageRowCount(), 2);
      if (how == QLatin1String("escape")) {
        editor->usersGrid()->setFocus();
        QTest::keyClick(editor->usersGrid()->view(), Qt::Key_Escape);
      } else if (how == QLatin1String("salir")) {
        QTest::mouseClick(button(editor, QStringLiteral("&Salir")), Qt::LeftButton);
      } else {
        editor->close();
      }
    });
    // Both answers are queued before run, because run blocks until the editor closes. Index 0
    // serves the company picker; "Grabar" answers the closing question.
    t.ui.pushIndex(0);         // the company picker
    t.ui.pushButton("Grabar");  // the closing question
    UserEditorDialog::run(*t.s, nullptr);
    QVERIFY(formSeen);
    QVERIFY(t.ui.logContains("ask|Atención.....|Ha efectuado modificaciones al Sistema de Seguridad de Usuarios."));
    auto users = readUsers(t.ws, t.s->programDir.string(), "CHK");
    QVERIFY(users.isOk());
    // Two stored users show that "Grabar" saved the copy; the log line shows that the question was
    // asked.
    QCOMPARE(users->size(), std::size_t(2));
  }

  // The same through the real boxes: the question is on screen, an Escape
  // still held from closing the editor answers nothing, and a question
  // closed without an answer goes back to the editor, the new user kept.
  void closingQuestionOnScreen()
  {
    testing::ShellSession t;
    writeUsers(t, {{"ALFA1", "ANA"}});
    writeCompanies(t);
    // Real Qt boxes replace the scripted UI. A second Session over the same runtime, workspace and
    // directory makes questions appear as AlertDialog and pickers as ChoiceDialog.
    ui::qt::QtUi qtUi(nullptr, false);
    datastore::Session s(t.rt, t.ws, qtUi, t.dir.path().toStdString());
    // Counted each time the editor becomes the active modal. The expected 2 are the first showing
    // and the return after the question is rejected.
    int editorsShown = 0;
    // Held in a std::function so the lambda can register itself again for the editor's second
    // showing.
    std::function<void(UserEditorDialog*)> onEditor = [&](UserEditorDialog* editor) {
      ++editorsShown;
      QVERIFY(editor->width() <= 1024 && editor->height() <= 740);  // fits a 1024x768 screen
      if (editorsShown == 1) {
        whenModalIs<UserFormDialog>([&](UserFormDialog* form) {
          auto edits = form->findChildren<QLineEdit*>();
          QTest::keyClicks(edits[0], QStringLiteral("beta2"));
          QTest::keyClicks(edits[1], QStringLiteral("berta"));
          // Registered before the click that opens the picker. Return in its grid takes the
          // current row.
          whenModalIs<ui::qt::ChoiceDialog>([](ui::qt::ChoiceDialog* picker) {
            QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
          });
          for (QWidget* w : form->findChildren<QWidget*>())
            if (w->toolTip() == QStringLiteral("Seleccione una empresa"))
              QTest::mouseClick(w, Qt::LeftButton);
          QTest::mouseClick(button(form, QStringLiteral("&Grabar")), Qt::LeftButton);
        });
        QTest::mouseClick(button(editor, QStringLiteral("&Nuevo")), Qt::LeftButton);
        QTRY_COMPARE(editor->usersGrid()->pageRowCount(), 2);
      }
      // first is captured by value when the waiter is registered. By the time the second box
      // appears, editorsShown has already moved on.
      whenModalIs<ui::qt::AlertDialog>([&, first = editorsShown == 1](ui::qt::AlertDialog* box) {
        QVERIFY(box->findChild<QLabel*>(QStringLiteral("alertText"))->text().startsWith(
            QStringLiteral("Ha efectuado modificaciones al Sistema de Seguridad de Usuarios.")));
        // The last argument of QKeyEvent marks the Escape as auto-repeat. The box must still be
        // visible afterwards, which shows the held key was ignored.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(focused, &held);
        QVERIFY(box->isVisible());
        if (first) {
          // The editor waiter is armed before reject. The editor's loop resumes at once, and
          // onEditor runs a second time; that run skips the form and only waits for the next
          // question.
          whenModalIs<UserEditorDialog>(onEditor);
          box->reject();  // closed without an answer: back to the editor
        } else {
          box->button(0)->click();  // "  &Grabar  "
        }
      });
      // Escape on the grid's view closes the editor, and the pending change raises the question.
      editor->usersGrid()->setFocus();
      QTest::keyClick(editor->usersGrid()->view(), Qt::Key_Escape);
    };
    whenModalIs<UserEditorDialog>(onEditor);
    UserEditorDialog::run(s, nullptr);
    QCOMPARE(editorsShown, 2);
    auto users = readUsers(t.ws, t.s->programDir.string(), "CHK");
    QVERIFY(users.isOk());
    QCOMPARE(users->size(), std::size_t(2));
  }
};

QTEST_MAIN(TestUserEditor)
#include "tst_user_editor.moc"
