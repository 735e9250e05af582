// IMPGRAFPYG: the statement's graph on paper.
#include "statement/logic/print_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "statement/logic/chart_scale.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/statement_months.h"

namespace orv::statement {

using expr::Args;
using expr::Value;
using tables::Status;

namespace {

// A value axis label: thousands separated by commas, decimals only for steps below 1.
std::string axisLabel(double v, double step) {
  char buf[64];
  if (step < 1) {
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
  }
  // The value is rounded to a whole number and the sign is kept apart, so the grouping loop sees
  // only digits. For example, -1234567.4 gives the digits "1234567" and then "-1,234,567".
  const long long n = std::llround(v);
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the count of digits still to come, that digit included, is
    // a multiple of three. With 7 digits this happens at i=1 (6 left) and i=4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Wraps the script print functions by name. An expr::Error raised by any of these calls is turned
// into a Status by the catch in drawStatementGraph.
class Painter {
 public:
  explicit Painter(datastore::Session& s) : rt_(s.rt) {}

  Value call(const char* fn, std::vector<Value> args) { return rt_.call(fn, std::move(args)); }
  // The size is passed as the negated point size. The number the script returns is the font handle
  // that IMPTEXTO takes.
  int font(double points, bool bold) {
    return static_cast<int>(call("ACTIVAFONT", {Value("DejaVu Sans"), Value(0), Value(-points), Value(false), Value(bold)})
                                .number()
                                .toInt());
  }
  // Returns the pen handle that box and line take.
  int pen(const char* colour, double width) {
    return static_cast<int>(call("ACTIVAPEN", {Value(colour), Value(width), Value(0)}).number().toInt());
  }
  void box(double top, double left, double bottom, double right, int pen, const char* fill) {
    call("CAJARECT", {Value(top), Value(left), Value(bottom), Value(right), Value(), Value(pen), Value(1), Value(fill)});
  }
  void line(double top, double left, double bottom, double right, int pen) {
    call("LINEA", {Value(top), Value(left), Value(bottom), Value(right), Value(), Value(pen), Value(1)});
  }
  // `align` "I" left, "D" right edge at `col`, "C" centred on `col`.
  void text(double row, double col, const std::string& t, const char* align, int font) {
    call("IMPTEXTO", {Value(row), Value(col), Value(t), Value(""), Value(align), Value(font)});
  }

 private:
  expr::Runtime& rt_;
};

struct Series {
  const char* title;
  const char* colour;
  const MonthAmounts* values;
};

}  // namespace

Status drawStatementGraph(datastore::Session& s, const std::vector<StatementLine>& lines, Column which, int year,
                          const GraphBox& b) {
  // With a box at least 4 tall and 8 wide, the plot area below stays positive. It needs more than
  // 0.85+1.2 of height and 2.0+0.4 of width.
  if (b.bottom - b.top < 4 || b.right - b.left < 8) return Status::invalid("IMPGRAFPYG: el recuadro es muy pequeño");
  // All six print functions are checked before anything is drawn, so a missing one is reported
  // without leaving half a graph on the page.
  for (const char* fn : {"ACTIVAFONT", "ACTIVAPEN", "CAJARECT", "LINEA", "IMPTEXTO", "IMPFUENTE"})
    if (!s.rt.functions().contains(fn)) return Status::unsupported(std::string("falta la función de impresión ") + fn);
  const GraphSeries g = graphSeries(lines, which);
  const Series series[3] = {{"Ingresos", "#0000FF", &g.incomes},
                            {"Egresos", "#FF0000", &g.outflows},
                            {"Resultado", "#00A000", &g.results}};
  // Both bounds start at zero, so the scale always takes in zero, and the zero line drawn below
  // always falls inside the plot. For example, values from 100 to 500 are scaled from 0.
  double low = 0, high = 0;
  for (const Series& se : series)
    for (const expr::Number& n : *se.values) {
      low = std::min(low, n.toDouble());
      high = std::max(high, n.toDouble());
    }
  const AxisScale scale = niceScale(low, high, 7);

  Painter p(s);
  try {
    // The font in use now is saved so it can be selected again at the end.
    const Value previousFont = p.call("IMPFUENTE", {});
    const int frame = p.pen("#8080B0", 2);
    p.box(b.top, b.left, b.bottom, b.right, frame, "#DCDCFF");
    const int titleFont = p.font(9, true);
    p.text(b.top + 0.15, (b.left + b.right) / 2, graphTitle(which, year), "C", titleFont);
    const int small = p.font(6, false);
    // This is the height of a 6-point line in cm: 6 × 2.54 / 72 ≈ 0.212, times 1.2 ≈ 0.254. It is
    // used to centre each axis label on its tick.
    const double textHeight = 6 * 2.54 / 72 * 1.2;

    const double plotLeft = b.left + 2.0, plotRight = b.right - 0.4;
    const double plotTop = b.top + 0.85, plotBottom = b.bottom - 1.2;
    // Maps an amount to a row: scale.low falls at plotBottom and scale.high at plotTop, since rows
    // grow downward.
    auto y = [&](double v) { return plotBottom - (v - scale.low) / (scale.high - scale.low) * (plotBottom - plotTop); };

    const int axisPen = p.pen("#404040", 2);
    p.line(plotTop, plotLeft, plotBottom, plotLeft, axisPen);
    for (double t : scale.ticks()) {
      p.line(y(t), plotLeft - 0.08, y(t), plotLeft, axisPen);
      p.text(y(t) - textHeight / 2, plotLeft - 0.12, axisLabel(t, scale.step), "D", small);
    }
    // The zero line runs across the whole plot, and the bars rise from it or hang below it.
    p.line(y(0), plotLeft, y(0), plotRight, axisPen);

    // Each month gets an equal group. Three bars of 24% each fill 72%, and the 28% left is split
    // into 14% on each side. For example, a 12 cm plot gives groups of 1 cm, bars of 0.24 and an
    // inset of 0.14.
    const double group = (plotRight - plotLeft) / kMonths;
    const double bar = group * 0.24;
    const double inset = (group - 3 * bar) / 2;
    for (int k = 0; k < 3; ++k) {
      const int barPen = p.pen(series[k].colour, 1);
      for (int m = 0; m < kMonths; ++m) {
        const double v = (*series[k].values)[static_cast<std::size_t>(m)].toDouble();
        // Zero amounts draw nothing, so no box of zero height is sent.
        if (v == 0) continue;
        const double x = plotLeft + m * group + inset + k * bar;
        // The box spans from the amount to zero: a positive bar runs from y(v) down to y(0), and a
        // negative one from y(0) down to y(v).
        p.box(y(std::max(v, 0.0)), x, y(std::min(v, 0.0)), x + bar, barPen, series[k].colour);
      }
    }
    for (int m = 1; m <= kMonths; ++m)
      p.text(plotBottom + 0.08, plotLeft + (m - 0.5) * group, monthShort(m), "C", small);

    // The legend, below and centred.
    const double entry = 2.4, legendRow = b.bottom - 0.55;
    // The three entries of 2.4 cm begin 1.5 entries left of the centre, so the legend is centred
    // as a block.
    double x = (b.left + b.right) / 2 - 1.5 * entry;
    for (const Series& se : series) {
      const int keyPen = p.pen(se.colour, 1);
      p.box(legendRow, x, legendRow + 0.25, x + 0.25, keyPen, se.colour);
      p.text(legendRow - 0.02, x + 0.35, se.title, "I", small);
      x += entry;
    }
    // A black pen of width 2 is left selected. The font is selected again only when IMPFUENTE gave
    // back a number at the start.
    p.pen("#000000", 2);
    if (previousFont.isNumber()) p.call("IMPFUENTE", {previousFont});
  } catch (const expr::Error& e) {
    return Status::invalid(e.message());
  }
  return Status::ok();
}

void registerPrintGraph(datastore::Session& s) {
  datastore::Session* ss = &s;
  // The lambda keeps a pointer to the session, so the session must outlive the registered
  // function.
  s.rt.functions().add("IMPGRAFPYG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("IMPGRAFPYG", a);
    // Option 2 is the cash flow. Any other value, or none, is the income statement.
    const Column which = args.integer(0, 1) == 2 ? Column::CashFlow : Column::Statement;
    const GraphBox box{args.number(1).toDouble(), args.number(2).toDouble(), args.number(3).toDouble(),
                       args.number(4).toDouble()};
    // The year comes from the sixth argument if given, else from NANOPYG when it holds a number,
    // else from today's date.
    int year = today(*ss).year();
    if (args.has(5)) {
      year = static_cast<int>(args.integer(5));
    } else if (const Value* y = ss->rt.vars().find(kYearVariable); y && y->isNumber()) {
      year = static_cast<int>(y->number().toInt());
    }
    auto st = readAnnualStatement(*ss, year);
    // A failed read of the stored rows is reported through args.fail with the status text, and so
    // is a failed drawing below.
    if (!st) args.fail(st.status().toString());
    tables::Status drawn = drawStatementGraph(*ss, st->lines(which), which, year, box);
    if (!drawn) args.fail(drawn.message());
    return Value(true);
  });
}

}  // namespace orv::statement
