// The statement's graphs with QtCharts.
#include "statement/screens/statement_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QValueAxis>

#include <algorithm>

#include "statement/logic/chart_scale.h"
#include "statement/logic/statement_months.h"
#include "ui/qt/qt_text.h"

namespace orv::statement {

namespace {

QBarSet* barSet(const char* title, const QColor& colour, const MonthAmounts& values, double& low, double& high) {
  auto* set = new QBarSet(QString::fromUtf8(title));
  set->setColor(colour);
  set->setBorderColor(colour.darker(130));
  for (const expr::Number& n : values) {
    const double v = n.toDouble();
    *set << v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  return set;
}

}  // namespace

QChart* buildStatementChart(const std::vector<StatementLine>& lines, Column which, int year) {
  const GraphSeries g = graphSeries(lines, which);
  double low = 0, high = 0;
  auto* series = new QBarSeries;
  series->append(barSet("Ingresos", QColor(0, 0, 255), g.incomes, low, high));
  series->append(barSet("Egresos", QColor(255, 0, 0), g.outflows, low, high));
  series->append(barSet("Resultado", QColor(0, 160, 0), g.results, low, high));

  auto* chart = new QChart;
  chart->addSeries(series);
  chart->setTitle(ui::qt::toQt(graphTitle(which, year)));
  QFont title = chart->titleFont();
  title.setBold(true);
  title.setPointSizeF(std::max(10.0, title.pointSizeF() * 1.2));
  chart->setTitleFont(title);
  chart->setBackgroundBrush(QColor(220, 220, 255));
  chart->setAnimationOptions(QChart::NoAnimation);

  QStringList months;
  for (int m = 1; m <= kMonths; ++m) months << QString::fromUtf8(monthShort(m));
  auto* axisX = new QBarCategoryAxis;
  axisX->append(months);
  axisX->setGridLineVisible(false);
  chart->addAxis(axisX, Qt::AlignBottom);
  series->attachAxis(axisX);

  const AxisScale scale = niceScale(low, high);
  auto* axisY = new QValueAxis;
  axisY->setRange(scale.low, scale.high);
  axisY->setTickType(QValueAxis::TicksDynamic);
  axisY->setTickAnchor(0);
  axisY->setTickInterval(scale.step);
  axisY->setLabelFormat(scale.step < 1 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
  axisY->setGridLineVisible(false);
  axisY->setMinorGridLineVisible(false);
  chart->addAxis(axisY, Qt::AlignLeft);
  series->attachAxis(axisY);

  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignBottom);
  return chart;
}

StatementChartView::StatementChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  setMinimumSize(380, 260);
  setToolTip(QStringLiteral("Botón derecho: guardar o imprimir el gráfico"));
}

StatementChartView::~StatementChartView() = default;

void StatementChartView::draw(const std::vector<StatementLine>& lines, Column which, int year) {
  lines_ = lines;
  which_ = which;
  year_ = year;
  drawn_ = true;
  QChart* previous = chart();
  setChart(buildStatementChart(lines, which, year));
  // The view owns a chart set on it; the one replaced is ours to discard.
  if (previous) delete previous;
}

QImage StatementChartView::picture(const QSize& wanted) const {
  const QSize size = wanted.isEmpty() ? this->size() : wanted;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  if (!drawn_) return image;
  // A chart of its own, laid out at the picture's size: what is on screen stays as it is.
  QGraphicsScene scene;
  QChart* c = buildStatementChart(lines_, which_, year_);
  scene.addItem(c);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  c->setGeometry(area);
  scene.setSceneRect(area);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  scene.render(&painter, area, area);
  return image;
}

bool StatementChartView::savePng(const QString& path, const QSize& size) const {
  return picture(size.isEmpty() ? QSize(1200, 800) : size).save(path, "PNG");
}

bool StatementChartView::print(QPrinter& printer) const {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QSize target(page.width(), page.width() * 2 / 3);
  const QImage image = picture(QSize(1500, 1000));
  const QRect where(0, 0, target.width(), std::min(target.height(), page.height()));
  painter.drawImage(where, image);
  return painter.end();
}

void StatementChartView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("&Guardar como imagen PNG..."), this, &StatementChartView::saveAsked);
  menu.addAction(QStringLiteral("&Imprimir gráfico..."), this, &StatementChartView::printAsked);
  menu.exec(event->globalPos());
}

void StatementChartView::saveAsked() {
  const QString title = chart() ? chart()->title() : QStringLiteral("grafico");
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar gráfico"), title + QStringLiteral(".png"),
                                              QStringLiteral("Imagen PNG (*.png)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  if (!savePng(path))
    QMessageBox::warning(this, QStringLiteral("Atención....."),
                         QStringLiteral("No se pudo guardar el gráfico en ") + path);
}

void StatementChartView::printAsked() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Imprimir gráfico"));
  if (dialog.exec() != QDialog::Accepted) return;
  if (!print(printer))
    QMessageBox::warning(this, QStringLiteral("Atención....."), QStringLiteral("No se pudo imprimir el gráfico"));
}

}  // namespace orv::statement
