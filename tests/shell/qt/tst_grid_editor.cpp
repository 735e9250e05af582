// The grid editor "Componentes": columns from EDC, a lookup column that
// refuses an empty value and stores its variable (also through its search
// button, F4 in the cell), rows added, written under the record's lock,
// deleted after the question, and the product search.
#include <QAction>
#include <QPushButton>
#include <QTest>

#include "expr/runtime.h"
#include "shell/screens/grid_editor_dialog.h"
#include "shell_qt_fixture.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"

using namespace orv;
using namespace orv::shell;

namespace {

// Each EDC row holds a number, a title, an alias->field expression, a width in characters, a
// picture and a lookup expression. Only the product column has one, _F4(1).
expr::Value edc(expr::Runtime& rt)
{
  return rt.evaluate(
      "{{1,'Producto','Comp->NO_PARTE',8,'@!','_F4(1)'},{2,'Cantidad','Comp->CANTIDAD',6,'999.99',''}}");
}

// An empty components table with a tag on the part number, and a lookup
// "_F4" standing in for the picker: it turns what was typed into the stored
// code, and leaves the variable empty for an unknown one.
tables::WorkArea& componentsTable(testing::ShellSession& t)
{
  const std::string path = t.dir.filePath(QStringLiteral("Comp.dbf")).toStdString();
  if (!tables::createTable(path, {{"NO_PARTE", 'C', 8, 0}, {"CANTIDAD", 'N', 6, 2}}))
    qFatal("no se pudo crear la tabla");
  auto opened = t.ws.open(path, "Comp", {});
  if (!opened)
    qFatal("no se pudo abrir la tabla");
  tables::WorkArea& a = **opened;
  // The tag's filter !Deleted() drops deleted records from the order, which the delete check at
  // the end of addWriteSearchAndDelete relies on.
  if (!a.createTag(t.dir.filePath(QStringLiteral("Comp.cdx")).toStdString(),
                   {.name = "Parte", .keyExpr = "NO_PARTE", .forExpr = "!Deleted()"}) ||
      !a.setOrder(1))
    qFatal("no se pudo indexar la tabla");
  // _F4 reads MNO_PARTE, the column's variable, and rewrites it. A value starting with TOR
  // (matched by case) becomes TORNILLO; anything else becomes empty, which the lookup column then
  // refuses.
  t.rt.functions().add("_F4", [&t](expr::Runtime&, std::vector<expr::Value>&) {
    const std::string typed = t.rt.vars().get("MNO_PARTE").text();
    t.rt.vars().set("MNO_PARTE", expr::Value(typed.rfind("TOR", 0) == 0 ? std::string("TORNILLO") : std::string()));
    return expr::Value(true);
  });
  return a;
}

}  // namespace

class TestGridEditor : public QObject {
  Q_OBJECT

 private slots:
  void columnsComeFromEdc()
  {
    expr::Runtime rt;
    const auto cols = editorColumns(edc(rt));
    QCOMPARE(cols.size(), std::size_t(2));
    QCOMPARE(cols[0].field, std::string("NO_PARTE"));
    QCOMPARE(cols[0].widthChars, 8);
    QCOMPARE(cols[1].picture, std::string("999.99"));
    // A value that is not an array gives no columns.
    QVERIFY(editorColumns(expr::Value("no es arreglo")).empty());
  }

  void f4InACellRunsItsLookup()
  {
    testing::ShellSession t;
    tables::WorkArea& a = componentsTable(t);
    GridEditorDialog d(*t.s, a, editorColumns(edc(t.rt)));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // include appends a row and opens the editor on its first cell. That editor carries a Buscar2
    // action for the search button.
    d.include();
    ui::qt::PictureLineEdit* editor = d.grid()->activeEditor();
    QVERIFY(editor);
    bool hasButton = false;
    for (QAction* action : editor->actions())
      hasButton = hasButton || action->objectName() == QLatin1String("Buscar2");
    QVERIFY(hasButton);
    // The @! picture upper-cases the typed "tor", so _F4 sees TOR. F4 runs the lookup, ends the
    // edit and stores TORNILLO.
    QTest::keyClicks(editor, QStringLiteral("tor"));
    QTest::keyClick(editor, Qt::Key_F4);
    QTRY_VERIFY(!d.grid()->isEditing());
    QCOMPARE(a.get("NO_PARTE")->text(), std::string("TORNILLO"));
  }

  void addWriteSearchAndDelete()
  {
    testing::ShellSession t;
    tables::WorkArea& a = componentsTable(t);
    GridEditorDialog d(*t.s, a, editorColumns(edc(t.rt)));
    QVERIFY(d.button(QStringLiteral("&Incluir")) && d.button(QStringLiteral("&Terminar")));
    const auto cols = editorColumns(edc(t.rt));
    d.include();
    QCOMPARE(*a.recCount(), 1u);
    // XX fails because _F4 leaves the variable empty and the lookup column refuses an empty value.
    QVERIFY(!d.validateCell(cols[0], expr::Value("XX")));
    QVERIFY(d.validateCell(cols[0], expr::Value("TOR")));
    QVERIFY(d.writeCell(cols[0], expr::Value("TOR")));
    QCOMPARE(a.get("NO_PARTE")->text(), std::string("TORNILLO"));
    QVERIFY(d.validateCell(cols[1], expr::Value(2)));
    QVERIFY(d.writeCell(cols[1], expr::Value(2)));
    // The record lock taken for the write is released afterwards.
    QVERIFY(!a.isLocked(a.recno()));

    d.include();
    QVERIFY(d.validateCell(cols[0], expr::Value("TOR")));
    // writeCell stores the variable as the lookup left it, not the value passed in. Setting
    // ARANDELA here makes the "ARA" write store ARANDELA.
    t.rt.vars().set("MNO_PARTE", expr::Value("ARANDELA"));
    QVERIFY(d.writeCell(cols[0], expr::Value("ARA")));
    QCOMPARE(*a.recCount(), 2u);
    // lookupCell answers nothing for an unknown code and gives the stored code for a known one.
    QVERIFY(!d.lookupCell(cols[0], expr::Value("XX")));
    QCOMPARE(d.lookupCell(cols[0], expr::Value("TOR")).value_or(expr::Value("")).text(), std::string("TORNILLO"));

    // search asks the UI for a text and moves to the matching row.
    t.ui.pushText(std::string("TORNILLO"));
    d.search();
    QCOMPARE(a.get("NO_PARTE")->text(), std::string("TORNILLO"));

    // Answering No keeps the record. After Si, the !Deleted() tag leaves only ARANDELA: goTop
    // reads it and one skip reaches eof.
    t.ui.pushButton("No");
    d.remove();
    QVERIFY(!a.eof());
    t.ui.pushButton("Si");
    d.remove();
    QVERIFY(t.ui.logContains("ask|Por favor confirme|Borrar este registro ?"));
    a.goTop();
    QCOMPARE(a.get("NO_PARTE")->text(), std::string("ARANDELA"));
    a.skip(1);
    QVERIFY(a.eof());
  }
};

QTEST_MAIN(TestGridEditor)
#include "tst_grid_editor.moc"
