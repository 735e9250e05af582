// The two graphs of the annual statement (GRAPHPYG1 / GRAPHPYG2): twelve
// categories "Ene" ... "Dic", three bar series per month, "Ingresos"
// (blue), "Egresos" (red) and "Resultado" (green), from the statement's
// lines (PONESERIE1 / PONESERIE2); the title "P y G año " + year or
// "Flujo de Caja " + year in bold; the legend below, centred; no axis
// titles and no grid lines; the value axis with a range and round steps
// that follow the data, losses below zero included; background RGB 220,
// 220, 255. Its own pop-up menu saves the graph as a PNG picture or prints it.
#pragma once

#include <QChartView>
#include <QString>

#include <vector>

#include "statement/logic/annual_statement.h"

class QPrinter;

namespace orv::statement {

// A chart of the series of `lines` (a new QChart, owned by the caller).
QChart* buildStatementChart(const std::vector<StatementLine>& lines, Column which, int year);

class StatementChartView final : public QChartView {
  Q_OBJECT

 public:
  explicit StatementChartView(QWidget* parent = nullptr);
  ~StatementChartView() override;

  // GRAPHPYG1 / GRAPHPYG2: draws the graph of `lines`, replacing the one drawn before.
  void draw(const std::vector<StatementLine>& lines, Column which, int year);

  // The graph as a picture of the given size (the view's own when empty).
  QImage picture(const QSize& size = {}) const;
  // Writes the picture as a PNG file; false when it could not be written.
  bool savePng(const QString& path, const QSize& size = {}) const;
  // Draws the graph on one page of `printer`, fitted to it and centred.
  bool print(QPrinter& printer) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void saveAsked();
  void printAsked();

  std::vector<StatementLine> lines_;
  Column which_ = Column::Statement;
  int year_ = 0;
  bool drawn_ = false;
};

}  // namespace orv::statement
