// The statement's routines by name.
#include "statement/logic/statement_functions.h"

#include "accounts/logic/print_actions.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/annual_statement.h"
#include "statement/logic/concept_plan.h"
#include "statement/logic/monthly_figures.h"
#include "statement/logic/print_choices.h"
#include "statement/logic/print_graph.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/report_rows.h"
#include "tables/work_area.h"

namespace orv::statement {

using expr::Args;
using expr::Number;
using expr::Value;

namespace {

// The twelve month amounts become one script array.
Value amounts(const MonthAmounts& m) {
  expr::Array a;
  for (const Number& n : m) a.push_back(Value(n));
  return Value::array(std::move(a));
}

// The seven figures form a fixed array: sales, cost, cash sales, collections, outflows, then the
// statement and cash-flow subtotals. Scripts read them by position.
Value figuresValue(const TransactionFigures& f) {
  return Value::array({Value(f.sales), Value(f.cost), Value(f.cashSales), Value(f.collections), Value(f.outflows),
                       Value(f.subtotal(Column::Statement)), Value(f.subtotal(Column::CashFlow))});
}

// The four sums come first, then the income and expense counts as integers.
Value conceptSumsValue(const ConceptSums& c) {
  return Value::array({Value(c.incomeStatement), Value(c.incomeCashFlow), Value(c.expenseStatement),
                       Value(c.expenseCashFlow), Value(static_cast<std::int64_t>(c.incomes)),
                       Value(static_cast<std::int64_t>(c.expenses))});
}

// The seven transaction figures are followed by five pairs, each pair statement first and cash
// flow second, for 17 elements. For example, the cash-flow result is the last one.
Value monthlyValue(const MonthlyFigures& f) {
  expr::Array a = *figuresValue(f.tx).array();
  for (Column c : {Column::Statement, Column::CashFlow}) a.push_back(Value(f.conceptIncomes(c)));
  for (Column c : {Column::Statement, Column::CashFlow}) a.push_back(Value(f.conceptExpenses(c)));
  for (Column c : {Column::Statement, Column::CashFlow}) a.push_back(Value(f.incomeTotal(c)));
  for (Column c : {Column::Statement, Column::CashFlow}) a.push_back(Value(f.expenseTotal(c)));
  for (Column c : {Column::Statement, Column::CashFlow}) a.push_back(Value(f.result(c)));
  return Value::array(std::move(a));
}

// Each line is {name, code, kind, 12 months, total}, 16 elements. linesArg takes this same shape
// back and ignores the kind and the total.
Value lineValue(const StatementLine& l) {
  expr::Array a{Value(l.name), Value(l.code), Value(l.kindText())};
  for (const Number& n : l.months) a.push_back(Value(n));
  a.push_back(Value(l.total()));
  return Value::array(std::move(a));
}

// Lines given back by a script: {concept, code, kind, 12 months, ...}.
std::vector<StatementLine> linesArg(Args& args, std::size_t i) {
  std::vector<StatementLine> out;
  for (const Value& row : *args.array(i)) {
    // A row must be an array of at least 15 elements whose second element is text. A name that is
    // not text becomes empty, and a month that is not numeric becomes a default Number.
    if (!row.isArray() || row.array()->size() < 15 || !(*row.array())[1].isText())
      args.fail("cada línea debe ser {concepto, código, tipo, 12 meses}");
    const expr::Array& r = *row.array();
    StatementLine l;
    l.name = r[0].isText() ? r[0].text() : std::string();
    l.code = r[1].text();
    for (std::size_t m = 0; m < 12; ++m) l.months[m] = r[3 + m].isNumber() ? r[3 + m].number() : Number();
    out.push_back(std::move(l));
  }
  return out;
}

Value seriesValue(const GraphSeries& g) {
  return Value::array({amounts(g.incomes), amounts(g.outflows), amounts(g.results)});
}

// A missing suffix, an empty one or "PG" means the statement, and "FC" means the cash flow. Case
// and surrounding spaces are ignored, so " fc " is the cash flow.
Column suffixArg(Args& args, std::size_t i) {
  if (!args.has(i)) return Column::Statement;
  const std::string t = datastore::upperAscii(datastore::trimBoth(args.text(i)));
  if (t == "PG" || t.empty()) return Column::Statement;
  if (t == "FC") return Column::CashFlow;
  args.fail("el sufijo debe ser \"PG\" o \"FC\"");
}

int monthArg(Args& args, std::size_t i) {
  const std::int64_t m = args.integer(i);
  if (m < 1 || m > 12) args.fail("el mes debe estar entre 1 y 12");
  return static_cast<int>(m);
}

int yearOr(datastore::Session& s) {
  const Value* y = s.rt.vars().find(kYearVariable);
  return y && y->isNumber() ? static_cast<int>(y->number().toInt()) : today(s).year();
}

void registerComputations(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("GENBASEPYG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GENBASEPYG", a);
    // The year is optional, and 0 means today's year. Any other year must be from 1900 to 9999, so
    // 25 fails.
    const std::int64_t year = args.has(0) ? args.integer(0) : 0;
    if (year != 0 && (year < 1900 || year > 9999)) args.fail("año inválido");
    return Value(GENBASEPYG(*ss, static_cast<int>(year)));
  });
  f.add("ACTESTPYG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTESTPYG", a);
    auto r = ACTESTPYG(*ss, args.date(0));
    if (!r) args.fail(r.status().toString());
    return figuresValue(*r);
  });
  f.add("PONECOLMING", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PONECOLMING", a);
    const int month = monthArg(args, 0);
    auto rows = readConcepts(*ss);
    if (!rows) args.fail(rows.status().toString());
    // The concepts are read and summed for the given month into the six-element array.
    return conceptSumsValue(sumConcepts(*rows, month));
  });
  f.add("ACTSAYSPYG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTSAYSPYG", a);
    auto r = monthlyFigures(*ss, args.date(0));
    if (!r) args.fail(r.status().toString());
    return monthlyValue(*r);
  });
  f.add("LINEASPYG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("LINEASPYG", a);
    // Option 2 is the cash flow, anything else the statement. The year is NANOPYG's, else today's.
    const Column which = args.integer(0, 1) == 2 ? Column::CashFlow : Column::Statement;
    auto st = readAnnualStatement(*ss, yearOr(*ss));
    if (!st) args.fail(st.status().toString());
    expr::Array out;
    for (const StatementLine& l : st->lines(which)) out.push_back(lineValue(l));
    return Value::array(std::move(out));
  });
  // The series are computed from lines the script passes in, with no table read, so the session is
  // not captured.
  f.add("PONESERIE1", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("PONESERIE1", a);
    return seriesValue(graphSeries(linesArg(args, 0), Column::Statement));
  });
  f.add("PONESERIE2", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("PONESERIE2", a);
    return seriesValue(graphSeries(linesArg(args, 0), Column::CashFlow));
  });
  f.add("SUMMESESPF", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("SUMMESESPF", a);
    // The function works on the work area currently selected. With no mode argument, the empty
    // mode yields no rows.
    tables::WorkArea* area = ss->ws.current();
    if (!area) args.fail("no hay una tabla seleccionada");
    auto rows = SUMMESESPF(*area, args.has(0) ? args.text(0) : std::string(), suffixArg(args, 1));
    if (!rows) args.fail(rows.status().toString());
    expr::Array out;
    for (const ThousandsRow& r : *rows) {
      expr::Array row{Value(r.name), Value(r.tipo)};
      for (const Number& n : r.values) row.push_back(Value(n));
      out.push_back(Value::array(std::move(row)));
    }
    return Value::array(std::move(out));
  });
}

// The record of a name named by its text (trimmed, case ignored) or record number; 0 when none.
std::uint32_t findConcept(tables::WorkArea& area, const Value& which) {
  // A positive number is taken as the record number as it stands. Text is searched from the top,
  // trimmed and case-insensitive, and the first match wins. The search leaves the pointer on the
  // match or at the end.
  if (which.isNumber()) {
    const std::int64_t r = which.number().toInt();
    return r > 0 ? static_cast<std::uint32_t>(r) : 0;
  }
  if (!which.isText()) return 0;
  const std::string wanted = datastore::upperAscii(datastore::trimBoth(which.text()));
  for (tables::Status st = area.goTop(); st && !area.eof(); st = area.skip(1)) {
    auto v = area.get("CONCEPTO");
    if (v && v->isText() && datastore::upperAscii(datastore::trimBoth(v->text())) == wanted) return area.recno();
  }
  return 0;
}

void registerConcepts(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("GRABACTABAL", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABACTABAL", a);
    // The mode defaults to "N". Only "M" selects 'M', and any other text is treated as 'N'. Option
    // 2 stays 2, anything else is 1.
    const std::string mode = args.has(0) ? datastore::upperAscii(args.text(0)) : std::string("N");
    const int option = args.integer(1, 1) == 2 ? 2 : 1;
    const std::string text = args.has(2) ? args.text(2) : std::string();
    // With an alias, the table open under it is used and the mode is honoured. Without one, "M"
    // fails, and "N" opens the concept table itself.
    if (args.has(3)) {
      tables::WorkArea* area = ss->ws.find(args.text(3));
      if (!area) args.fail("no hay una tabla abierta con el alias " + args.text(3));
      return Value(GRABACTABAL(*ss, *area, mode == "M" ? 'M' : 'N', option, text));
    }
    if (mode == "M") args.fail("\"M\" necesita el alias de la tabla de conceptos");
    inventory::OpenedTable t(*ss, "ORVBALAN", "ORVBLNCX", "Blnc");
    // A table that cannot be opened gives .F. here, with no message of its own.
    if (!t.isOpen()) return Value(false);
    return Value(GRABACTABAL(*ss, t.area(), 'N', option, text));
  });
  f.add("GRABAMESPG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAMESPG", a);
    const int month = monthArg(args, 1);
    const Column column = suffixArg(args, 2);
    const Number amount = args.number(3);
    inventory::OpenedTable t(*ss, "ORVBALAN", "ORVBLNCX", "Blnc");
    if (!t.isOpen()) return Value(false);
    const std::uint32_t recno = findConcept(t.area(), args.at(0));
    // An unknown concept fails the call. A failed write shows a message and returns .F.
    if (!recno) args.fail("no existe el concepto");
    tables::Status st = writeConceptAmount(*ss, t.area(), recno, month, column, amount);
    if (!st) ss->ui.message("No se pudo grabar el valor;" + st.toString(), "Error.....", ui::Icon::Stop);
    return Value(st.isOk());
  });
  f.add("INICIDATPG", [ss](expr::Runtime&, std::vector<Value>&) { return Value(INICIDATPG(*ss)); });
}

// GENGRAFIC(report): the report's layout values start afresh (page 1, rows,
// columns, lines and their steps at zero), its body is the first six
// characters of its name + "c.rpo", and it runs through the report runner.
Value GENGRAFIC(datastore::Session& s, const std::string& report) {
  auto& vars = s.rt.vars();
  auto& f = s.rt.functions();
  // When INFORM1 is defined it takes the whole call, and none of the layout values are reset.
  if (f.contains("INFORM1")) return s.rt.call("INFORM1", {Value(report)});
  if (!f.contains("EJECUTAR")) {
    s.ui.message(accounts::kActionNotFound, "Atención.....", ui::Icon::Warning);
    return Value(false);
  }
  // The layout values are reset only once EJECUTAR is known to exist, just before the report runs.
  vars.set("PAGE", Value(1));
  for (const char* v : {"NROW", "NCOL", "NLINEAS", "NCOLUMS", "NROWSTEP", "NCOLSTEP", "NROWPIE", "NCONTLIN"})
    vars.set(v, Value(0));
  std::string stem;
  // Six characters are counted by their UTF-8 lead byte: from 0xF0 four bytes, from 0xE0 three,
  // from 0xC0 two, else one. For example, "AÑOPYG1" gives "AÑOPYG" and the body "AÑOPYGc.rpo".
  for (std::size_t i = 0, chars = 0; i < report.size() && chars < 6; ++chars) {
    std::size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(report[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    stem += report.substr(i, len);
    i += len;
  }
  vars.set("CCUERPO", Value(stem + "c.rpo"));
  return s.rt.call("EJECUTAR", {Value(report)});
}

void registerPrints(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("GENGRAFIC", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GENGRAFIC", a);
    // The report name is trimmed before it is used for the stem and for the run.
    return GENGRAFIC(*ss, datastore::trimBoth(args.text(0)));
  });
  f.add("IMPREPYG1", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("IMPREPYG1", a);
    int month = today(*ss).month();
    // The month defaults to today's. Text goes through monthOfName and a number is used as it is,
    // and any result outside 1 to 12 fails. Destination and copies default to 1 and are bounded in
    // printMonthly.
    if (args.has(0)) month = args.at(0).isText() ? monthOfName(args.text(0)) : static_cast<int>(args.integer(0));
    if (month < 1 || month > 12) args.fail("mes inválido");
    return Value(printMonthly(*ss, month, static_cast<int>(args.integer(1, 1)), static_cast<int>(args.integer(2, 1))));
  });
  f.add("IMPREPYG2", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("IMPREPYG2", a);
    // The annual print takes its year from NANOPYG, else today's, never from an argument.
    return Value(printAnnual(*ss, static_cast<int>(args.integer(0, 1)), yearOr(*ss),
                             static_cast<int>(args.integer(1, 1)), static_cast<int>(args.integer(2, 1))));
  });
}

}  // namespace

// Every function registered here keeps a pointer to `s`, so the session must outlive them all.
void registerStatementFunctions(datastore::Session& s) {
  registerComputations(s);
  registerConcepts(s);
  registerPrints(s);
  registerPrintGraph(s);
}

}  // namespace orv::statement
