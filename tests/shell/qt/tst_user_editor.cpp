// The user and rights editor on screen: the users of the copy, a right
// flipped from the list, a user removed after the question, and the copy
// saved over the users table only when asked to.
#include <QComboBox>
#include <QTest>

#include <cstdio>

#include "shell/logic/login.h"
#include "shell/logic/rights.h"
#include "shell/logic/user_editor.h"
#include "shell/logic/users_table.h"
#include "shell/screens/user_editor_dialog.h"
#include "shell_qt_fixture.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/qt/array_grid.h"

using namespace orv;
using namespace orv::shell;

namespace {

void writeUsers(testing::ShellSession& t, std::initializer_list<std::pair<const char*, const char*>> users)
{
  const std::string path = usersTablePath(t.s->programDir.string());
  QVERIFY(tables::createTable(path, usersTableFields()));
  auto a = t.ws.open(path, "W", {});
  QVERIFY(a.isOk());
  for (const auto& [code, name] : users) {
    QVERIFY((*a)->appendBlank().isOk());
    QVERIFY((*a)->put(kHashField, expr::Value(hashCode(normalizeCode(code), HashCost::Minimum))).isOk());
    QVERIFY((*a)->put("NOMBRE", expr::Value(name)).isOk());
    QVERIFY((*a)->put("CAMINO", expr::Value("EMP00001\\")).isOk());
    for (int i = 1; i <= 20; ++i) {
      char field[8];
      std::snprintf(field, sizeof field, "V%02d", i);
      QVERIFY((*a)->put(field, expr::Value(std::string(kAllRights))).isOk());
    }
  }
  QVERIFY(t.ws.close("W"));
}

QString cell(ui::qt::ArrayGrid* g, int row, int column)
{
  const auto& rows = g->rows();
  if (row < 0 || row >= static_cast<int>(rows.size()))
    return {};
  const expr::Value& v = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  return v.isText() ? QString::fromStdString(v.text()) : QString();
}

}  // namespace

class TestUserEditor : public QObject {
  Q_OBJECT

 private slots:
  void flipDeleteAndSave()
  {
    testing::ShellSession t;
    writeUsers(t, {{"ALFA1", "ANA"}, {"BETA2", "BERTA"}});
    {
      auto ed = UserEditor::open(*t.s, HashCost::Minimum);
      QVERIFY(ed.isOk());
      UserEditorDialog d(*t.s, **ed);
      d.groupChoice()->setCurrentIndex(0);
      d.refreshRights();
      QVERIFY(!d.rightsGrid()->rows().empty());
      QCOMPARE(cell(d.rightsGrid(), 0, 1), QStringLiteral("Si"));
      d.rightsGrid()->setCurrentIndex(0);
      d.flipCurrentRight();
      QCOMPARE(cell(d.rightsGrid(), 0, 1), QStringLiteral("No"));
      QVERIFY((*ed)->changed());

      t.ui.pushButton("No");
      d.deleteUser();
      QVERIFY(t.ui.logContains("ask|Atención....|¿ Seguro desea dar de baja al Usuario  ANA ?"));
      t.ui.pushButton("Si");
      d.deleteUser();
      QVERIFY((*ed)->save().isOk());
    }
    auto users = readUsers(t.ws, t.s->programDir.string(), "CHK");
    QVERIFY(users.isOk());
    QCOMPARE(users->size(), std::size_t(1));
    QCOMPARE((*users)[0].nombre, std::string("BERTA"));
    QVERIFY((*users)[0].matches(normalizeCode("BETA2")));
  }
};

QTEST_MAIN(TestUserEditor)
#include "tst_user_editor.moc"
