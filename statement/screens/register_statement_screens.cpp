// The statement's screens by name.
#include "statement/screens/register_statement_screens.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/statement_functions.h"
#include "statement/screens/annual_screen.h"
#include "statement/screens/concepts_screen.h"
#include "statement/screens/graph_windows.h"
#include "statement/screens/monthly_screen.h"
#include "statement/screens/print_dialogs.h"
#include "statement/screens/statement_chart.h"

namespace orv::statement {

using expr::Args;
using expr::Value;

namespace {

int yearOf(datastore::Session& s) {
  const Value* y = s.rt.vars().find(kYearVariable);
  return y && y->isNumber() ? static_cast<int>(y->number().toInt()) : today(s).year();
}

// GRAPHPYG1 / GRAPHPYG2 called by a script: the graph of its lines in a window of its own.
void graphWindow(datastore::Session& s, Args& args, Column which) {
  std::vector<StatementLine> lines;
  for (const Value& row : *args.array(0)) {
    if (!row.isArray() || row.array()->size() < 15 || !(*row.array())[1].isText())
      args.fail("cada línea debe ser {concepto, código, tipo, 12 meses}");
    const expr::Array& r = *row.array();
    StatementLine l;
    l.name = r[0].isText() ? r[0].text() : std::string();
    l.code = r[1].text();
    for (std::size_t m = 0; m < 12; ++m) l.months[m] = r[3 + m].isNumber() ? r[3 + m].number() : expr::Number();
    lines.push_back(std::move(l));
  }
  const int year = args.has(1) ? static_cast<int>(args.integer(1)) : yearOf(s);
  QDialog window(QApplication::activeWindow());
  window.setWindowTitle(which == Column::Statement ? QStringLiteral("P y G") : QStringLiteral("Flujo de Caja"));
  auto* view = new StatementChartView(&window);
  view->draw(lines, which, year);
  auto* close = new QPushButton(QStringLiteral("&Salir"), &window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(view, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
  QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
  window.resize(760, 520);
  window.exec();
}

void addGraphWindow(datastore::Session& s, const char* name, GraphWindowKind kind) {
  datastore::Session* ss = &s;
  s.rt.functions().add(name, [ss, name, kind](expr::Runtime&, std::vector<Value>& a) {
    Args args(name, a);
    const std::string title = args.has(1) ? args.text(1) : std::string();
    const std::string xAxis = args.has(2) ? args.text(2) : std::string();
    GraphWindow::open(*ss, kind, args.at(0), title, xAxis, QApplication::activeWindow());
    return Value();
  });
}

}  // namespace

void registerStatementScreens(datastore::Session& s) {
  registerStatementFunctions(s);
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  const expr::Function headlessMonthly = *f.find("IMPREPYG1");
  const expr::Function headlessAnnual = *f.find("IMPREPYG2");
  f.add("BROWSECTSBAL", [ss](expr::Runtime&, std::vector<Value>&) {
    return Value(ConceptsScreen::run(*ss, QApplication::activeWindow()));
  });
  f.add("CUENTASPYG", [ss](expr::Runtime&, std::vector<Value>&) {
    return Value(MonthlyScreen::run(*ss, QApplication::activeWindow()));
  });
  f.add("ESTADIPYG", [ss](expr::Runtime&, std::vector<Value>&) {
    return Value(AnnualScreen::run(*ss, QApplication::activeWindow()));
  });
  f.add("IMPREPYG1", [ss, headlessMonthly](expr::Runtime& rt, std::vector<Value>& a) {
    if (!a.empty() && headlessMonthly) return headlessMonthly(rt, a);
    MonthlyPrintDialog::run(*ss, today(*ss).month(), QApplication::activeWindow());
    return Value();
  });
  f.add("IMPREPYG2", [ss, headlessAnnual](expr::Runtime& rt, std::vector<Value>& a) {
    if (!a.empty() && headlessAnnual) return headlessAnnual(rt, a);
    AnnualPrintDialog::run(*ss, yearOf(*ss), QApplication::activeWindow());
    return Value();
  });
  f.add("GRAPHPYG1", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRAPHPYG1", a);
    graphWindow(*ss, args, Column::Statement);
    return Value();
  });
  f.add("GRAPHPYG2", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRAPHPYG2", a);
    graphWindow(*ss, args, Column::CashFlow);
    return Value();
  });
  addGraphWindow(s, "GRAFICO1", GraphWindowKind::Grafico1);
  addGraphWindow(s, "ACTIVAGRAF", GraphWindowKind::ActivaGraf);
  addGraphWindow(s, "ACTIVAGRA2", GraphWindowKind::ActivaGra2);
  addGraphWindow(s, "ACTIVAGRA3", GraphWindowKind::ActivaGra3);
  addGraphWindow(s, "ACTIVAGRA4", GraphWindowKind::ActivaGra4);
}

}  // namespace orv::statement
