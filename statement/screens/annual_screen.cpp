// ESTADIPYG.
#include "statement/screens/annual_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "statement/logic/regeneration.h"
#include "statement/screens/print_dialogs.h"
#include "statement/screens/statement_chart.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/qt_text.h"

namespace orv::statement {

using expr::Value;
using ui::qt::GridColumn;
using ui::qt::RowSource;

namespace {

// This picture formats every month and total column.
const QString kAmount = QStringLiteral("999,999,999,999.99");

// Row layout: 0 name, 1 kind text, 2..13 months, 14 total, 15 code. The grid columns and the
// colour callback address cells by these positions.
std::vector<ui::qt::ValueRow> rowsOf(const std::vector<StatementLine>& lines) {
  std::vector<ui::qt::ValueRow> rows;
  for (const StatementLine& l : lines) {
    ui::qt::ValueRow r{Value(l.name), Value(l.kindText())};
    for (const expr::Number& n : l.months) r.push_back(Value(n));
    r.push_back(Value(l.total()));
    r.push_back(Value(l.code));
    rows.push_back(std::move(r));
  }
  return rows;
}

ui::qt::ArrayGrid* linesGrid(QWidget* parent, const std::vector<StatementLine>& lines) {
  auto* grid = new ui::qt::ArrayGrid(parent);
  std::vector<GridColumn> columns{GridColumn::element(QStringLiteral("Concepto"), 0).withWidthChars(30),
                                  GridColumn::element(QStringLiteral("Tipo"), 1).withWidthChars(8)};
  for (int m = 1; m <= kMonths; ++m)
    columns.push_back(GridColumn::element(QString::fromUtf8(monthTitle(m)), 1 + m).withPicture(kAmount).withWidthChars(16));
  columns.push_back(GridColumn::element(QStringLiteral("TOTAL"), 14).withPicture(kAmount).withWidthChars(17));
  grid->setColumns(std::move(columns));
  // Concepto and Tipo stay visible while the months scroll sideways.
  grid->setFrozenColumns(2);
  grid->setRowColors([](RowSource& row) {
    const Value code = row.value(15);
    const std::string c = code.isText() ? code.text() : std::string();
    ui::qt::RowColors colours;
    // A code starting with '9' is shown black on pale yellow. A second character 'I' is dark blue.
    // Any other code, including an empty one, is dark red.
    if (!c.empty() && c[0] == '9') {
      colours.foreground = QColor(0, 0, 0);
      colours.background = QColor(255, 255, 200);
    } else if (c.size() > 1 && c[1] == 'I') {
      colours.foreground = QColor(0, 0, 139);
    } else {
      colours.foreground = QColor(139, 0, 0);
    }
    return colours;
  });
  grid->setRows(rowsOf(lines));
  grid->setMinimumSize(700, 140);
  return grid;
}

}  // namespace

AnnualScreen::AnnualScreen(datastore::Session& s, AnnualStatement statement, QWidget* parent)
    : QDialog(parent), s_(s), statement_(std::move(statement)) {
  setWindowTitle(QStringLiteral("Estadística PyG y Flujo de Caja  -  Año ") + QString::number(statement_.year));
  auto* tables = new QWidget(this);
  auto* tablesLayout = new QVBoxLayout(tables);
  tablesLayout->setContentsMargins(0, 0, 0, 0);
  // Index 0 is always the statement and 1 the cash flow. The grid() and chart() accessors depend
  // on this order.
  const Column which[2] = {Column::Statement, Column::CashFlow};
  const char* captions[2] = {"<b>Estado de Resultados (PyG)</b>", "<b>Flujo de Caja</b>"};
  for (int i = 0; i < 2; ++i) {
    grids_[i] = linesGrid(tables, statement_.lines(which[i]));
    tablesLayout->addWidget(new QLabel(QString::fromUtf8(captions[i]), tables));
    tablesLayout->addWidget(grids_[i], 1);
  }
  auto* graphs = new QWidget(this);
  auto* graphsLayout = new QHBoxLayout(graphs);
  graphsLayout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 2; ++i) {
    charts_[i] = new StatementChartView(graphs);
    // The graphs are drawn once, from the lines held at construction.
    charts_[i]->draw(statement_.lines(which[i]), which[i], statement_.year);
    graphsLayout->addWidget(charts_[i]);
  }
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tables);
  split->addWidget(graphs);
  // The splitter gives the tables three parts of the height and the graphs two.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  print_ = new QPushButton(QStringLiteral("&Imprimir"), this);
  print_->setToolTip(QStringLiteral("Imprime PyG y Flujo de Caja Anual"));
  // With autoDefault off, Enter inside a grid does not press Print or Salir.
  print_->setAutoDefault(false);
  auto* quit = new QPushButton(QStringLiteral("&Salir"), this);
  quit->setToolTip(QStringLiteral("Salir de PyG y Flujo de Caja"));
  quit->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QStringLiteral("Botón derecho sobre un gráfico: guardarlo como imagen o imprimirlo"), this));
  buttons->addStretch();
  buttons->addWidget(print_);
  buttons->addWidget(quit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  // The print dialog receives only the year, not this screen's statement_.
  connect(print_, &QPushButton::clicked, this, [this] { AnnualPrintDialog::run(s_, statement_.year, this); });
  connect(quit, &QPushButton::clicked, this, &QDialog::accept);
  resize(1180, 820);
}

bool AnnualScreen::run(datastore::Session& s, QWidget* parent) {
  // The year comes from the session's clock, so a fixed test clock gives a fixed year.
  const int year = today(s).year();
  // The generated rows are rebuilt for the year before the lines are read, so the screen shows the
  // current transaction sums.
  GENBASEPYG(s, year);
  auto statement = readAnnualStatement(s, year);
  // When the read fails, the status text is shown and the screen does not open.
  if (!statement) {
    s.ui.message("No se pudo leer el cuadro de resultados;" + statement.status().toString(), "Error.....",
                 ui::Icon::Stop);
    return false;
  }
  AnnualScreen screen(s, std::move(*statement), parent);
  // The dialog runs modally. run reports true once it closes, whichever button closed it.
  screen.exec();
  return true;
}

}  // namespace orv::statement
