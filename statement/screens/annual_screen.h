// ESTADIPYG: "Estadística PyG y Flujo de Caja  -  Año " + year. The income
// statement's lines above and the cash flow's below, each with the columns
// "Concepto", "Tipo", "Enero" ... "Diciembre" and "TOTAL", income lines and
// the others in two colours; the two graphs (GRAPHPYG1, GRAPHPYG2), drawn
// when the screen opens; "&Imprimir" opens the annual print dialog,
// "&Salir" closes. The generated rows are regenerated before it opens.
#pragma once

#include <QDialog>

#include "statement/logic/annual_statement.h"

class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class ArrayGrid;
}

namespace orv::statement {

class StatementChartView;

class AnnualScreen final : public QDialog {
  Q_OBJECT

 public:
  AnnualScreen(datastore::Session& s, AnnualStatement statement, QWidget* parent = nullptr);

  // ESTADIPYG: regenerates, reads the lines, shows the screen.
  static bool run(datastore::Session& s, QWidget* parent);

  const AnnualStatement& statement() const { return statement_; }
  ui::qt::ArrayGrid* grid(Column c) const { return c == Column::Statement ? grids_[0] : grids_[1]; }
  StatementChartView* chart(Column c) const { return c == Column::Statement ? charts_[0] : charts_[1]; }
  QPushButton* printButton() const { return print_; }

 private:
  datastore::Session& s_;
  AnnualStatement statement_;
  ui::qt::ArrayGrid* grids_[2] = {};
  StatementChartView* charts_[2] = {};
  QPushButton* print_ = nullptr;
};

}  // namespace orv::statement
