// The browse grid over real tables: a work area's order, filter and record
// pointer drive the grid; changing the order keeps the current record;
// edits are written through the screen's write (lock, store, unlock); a
// refresh shows what another work area changed or deleted; a large table's
// scroll bar lands near the key position.
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "expr/runtime.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/work_area_source.h"

using namespace orv;
using namespace orv::ui::qt;
using expr::Number;
using expr::Value;

namespace {

std::string code(int i)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%05d", i);
  return buf;
}

struct Books {
  QTemporaryDir dir;
  expr::Runtime rt;
  tables::Workspace ws{rt};
  tables::WorkArea* area = nullptr;
  std::string path, cdx;

  explicit Books(int rows)
  {
    path = dir.filePath(QStringLiteral("clientes.dbf")).toStdString();
    cdx = dir.filePath(QStringLiteral("clientesx.cdx")).toStdString();
    if (!tables::createTable(path, {{"CODIGO", 'C', 8, 0}, {"EMPRESA", 'C', 30, 0}, {"SALDO", 'N', 12, 2}}))
      qFatal("cannot create the table");
    area = *ws.open(path, "CLIE");
    for (int i = 1; i <= rows; ++i) {
      area->appendBlank();
      area->put("CODIGO", Value(code(i)));
      area->put("EMPRESA", Value("EMPRESA " + code(rows + 1 - i)));  // names run the other way
      area->put("SALDO", Value(Number::fromScaled((i % 4 == 0 ? -1 : 1) * i * 100, 2)));
    }
    area->unlockAll();
    area->createTag(cdx, {"CODIGO", "CODIGO", ""});
    area->createTag(cdx, {"EMPRESA", "UPPER(EMPRESA)", ""});
    area->setOrder("CODIGO");
    area->goTop();
  }

  tables::WorkArea& other()
  {
    tables::OpenOptions opt;
    opt.indexes = {cdx};
    return **ws.open(path, "OTRO", opt);
  }

  std::string codeOf(RowId recno)
  {
    tables::WorkArea& a = *area;
    const std::uint32_t at = a.recno();
    a.goTo(recno);
    std::string c = a.get("CODIGO")->text();
    a.goTo(at);
    return c.substr(0, c.find_last_not_of(' ') + 1);
  }
};

std::vector<GridColumn> columns()
{
  return {GridColumn::field(QStringLiteral("CODIGO"), "CODIGO"),
          GridColumn::field(QStringLiteral("NOMBRE"), "EMPRESA"),
          GridColumn::field(QStringLiteral("Saldo"), "SALDO").withPicture(QStringLiteral("99,999,999,999.99"))};
}

void showGrid(BrowseGrid& grid)
{
  grid.resize(600, 320);
  grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

}  // namespace

class TstWorkAreaGrid : public QObject {
  Q_OBJECT

 private slots:
  void orderChangeKeepsCurrentRecord();
  void editIsWrittenThroughTheScreen();
  void editedKeyMovesTheRow();
  void refreshShowsOtherChanges();
  void filterAndExpressions();
  void largeTableThumb_data();
  void largeTableThumb();
};

void TstWorkAreaGrid::orderChangeKeepsCurrentRecord()
{
  Books books(60);
  WorkAreaSource source(*books.area);
  BrowseGrid grid;
  grid.setColumns(columns());
  grid.setSource(&source);
  showGrid(grid);
  for (int i = 0; i < 7; ++i)
    QTest::keyClick(grid.view(), Qt::Key_Down);
  const RowId current = grid.currentRowId();
  QCOMPARE(books.codeOf(current), code(8));
  QCOMPARE(books.area->recno(), current);  // the work area follows the grid

  QVERIFY(books.area->setOrder("EMPRESA"));
  grid.setSortColumn(1);
  grid.refresh();
  QCOMPARE(grid.currentRowId(), current);
  QCOMPARE(books.area->recno(), current);
  QTest::keyClick(grid.view(), Qt::Key_Down);  // now in name order: the code before it
  QCOMPARE(books.codeOf(grid.currentRowId()), code(7));
}

void TstWorkAreaGrid::editIsWrittenThroughTheScreen()
{
  Books books(10);
  WorkAreaSource source(*books.area);
  BrowseGrid grid;
  std::vector<GridColumn> cols = columns();
  int locks = 0;
  cols[2].withPicture(QStringLiteral("@K 99,999,999,999.99")).editable({}, [&](RowSource& row, const Value& v) {
    tables::WorkArea& a = static_cast<WorkAreaSource&>(row).area();
    if (!a.lockRecord()) return false;
    ++locks;
    const bool ok = a.put("SALDO", v).isOk();
    return a.unlockAll().isOk() && ok;
  });
  grid.setColumns(std::move(cols));
  grid.setSource(&source);
  showGrid(grid);
  QTest::keyClick(grid.view(), Qt::Key_Down);
  QTest::keyClick(grid.view(), Qt::Key_Down);
  grid.setCurrentColumn(2);
  QTest::keyClicks(grid.view(), QStringLiteral("4"));  // the first key opens the editor
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("321.75"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(!grid.isEditing());
  QCOMPARE(locks, 1);
  QCOMPARE(grid.currentRow()->texts.at(2).trimmed(), QStringLiteral("4,321.75"));

  tables::WorkArea& other = books.other();
  QVERIFY(*other.seek(Value(code(3))));
  QCOMPARE(QString::fromStdString(other.get("SALDO")->number().toString()), QStringLiteral("4321.75"));
}

void TstWorkAreaGrid::editedKeyMovesTheRow()
{
  Books books(10);
  WorkAreaSource source(*books.area);
  BrowseGrid grid;
  std::vector<GridColumn> cols = columns();
  cols[0].withPicture(QStringLiteral("@K!")).editable({}, [](RowSource& row, const Value& v) {
    tables::WorkArea& a = static_cast<WorkAreaSource&>(row).area();
    return a.lockRecord().isOk() && a.put("CODIGO", v).isOk() && a.unlockAll().isOk();
  });
  grid.setColumns(std::move(cols));
  grid.setSource(&source);
  showGrid(grid);
  QTest::keyClick(grid.view(), Qt::Key_Down);
  QTest::keyClick(grid.view(), Qt::Key_Down);
  const RowId edited = grid.currentRowId();
  QTest::keyClicks(grid.view(), QStringLiteral("z"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_COMPARE(grid.model()->page().back().id, edited);  // now the last code
  QCOMPARE(grid.currentRowId(), edited);
  QCOMPARE(books.codeOf(edited), std::string("Z99"));
  QCOMPARE(books.area->recno(), edited);
}

void TstWorkAreaGrid::refreshShowsOtherChanges()
{
  Books books(30);
  WorkAreaSource source(*books.area);
  BrowseGrid grid;
  grid.setColumns(columns());
  grid.setSource(&source);
  showGrid(grid);
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(grid.view(), Qt::Key_Down);
  const RowId current = grid.currentRowId();

  tables::WorkArea& other = books.other();
  QVERIFY(*other.seek(Value(code(5))));
  QVERIFY(other.lockRecord());
  QVERIFY(other.put("EMPRESA", Value("CAMBIADA EN OTRA TERMINAL")));
  QVERIFY(other.unlockAll());
  grid.refresh();
  QCOMPARE(grid.currentRowId(), current);
  QCOMPARE(grid.currentRow()->texts.at(1).trimmed(), QStringLiteral("CAMBIADA EN OTRA TERMINAL"));

  QVERIFY(other.lockRecord());
  QVERIFY(other.deleteRecord());
  QVERIFY(other.unlockAll());
  grid.refresh();
  QVERIFY(grid.currentRowId() != current);
  QCOMPARE(books.codeOf(grid.currentRowId()), code(6));
  QCOMPARE(grid.model()->rowOf(current), -1);
}

void TstWorkAreaGrid::filterAndExpressions()
{
  Books books(40);
  QVERIFY(books.area->setFilter("SALDO > 0"));
  WorkAreaSource source(*books.area, &books.rt);
  BrowseGrid grid;
  std::vector<GridColumn> cols = columns();
  cols.push_back(GridColumn::expression(QStringLiteral("Docum."), "TRIM(CODIGO) + '/' + LEFT(EMPRESA, 7)"));
  grid.setColumns(std::move(cols));
  grid.setSource(&source);
  showGrid(grid);
  for (const PageRow& r : grid.model()->page())
    QVERIFY(r.values[2].number().sign() > 0);
  QCOMPARE(grid.model()->pageRow(0).texts.at(3), QStringLiteral("C00001/EMPRESA"));
  QVERIFY(!source.goTo(4));  // record 4 has a negative balance
  QCOMPARE(source.count(), std::optional<long>(30));
  grid.goBottom();
  QCOMPARE(books.codeOf(grid.currentRowId()), code(39));
}

void TstWorkAreaGrid::largeTableThumb_data()
{
  QTest::addColumn<QString>("order");
  QTest::addColumn<double>("position");
  QTest::addColumn<int>("expected");  // the code reached, about
  QTest::newRow("codes, middle") << "CODIGO" << 0.5 << 1500;
  QTest::newRow("codes, a quarter") << "CODIGO" << 0.25 << 750;
  QTest::newRow("names run backwards") << "EMPRESA" << 0.25 << 2250;
  QTest::newRow("physical order") << "" << 0.75 << 2250;
}

void TstWorkAreaGrid::largeTableThumb()
{
  QFETCH(QString, order);
  QFETCH(double, position);
  QFETCH(int, expected);
  Books books(3000);
  QVERIFY(books.area->setOrder(order.toStdString()));
  WorkAreaSource source(*books.area);
  source.setSmallTableLimit(0);  // as a large table: no counting
  BrowseGrid grid;
  grid.setColumns(columns());
  grid.setSource(&source);
  showGrid(grid);
  QCOMPARE(source.count(), std::optional<long>());

  QScrollBar* bar = grid.verticalBar();
  bar->setSliderDown(true);
  bar->setSliderPosition(static_cast<int>(position * bar->maximum()));
  bar->setSliderDown(false);
  const int reached = std::stoi(books.codeOf(grid.currentRowId()).substr(1));
  QVERIFY2(std::abs(reached - expected) <= 60, qPrintable(QString::number(reached)));
  QVERIFY(std::abs(bar->value() - position * bar->maximum()) <= 0.03 * bar->maximum());
}

QTEST_MAIN(TstWorkAreaGrid)
#include "tst_work_area_grid.moc"
