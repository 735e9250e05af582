// Registration of the cheques' routines.
#include "cheques/logic/cheque_functions.h"

#include <algorithm>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/statement_range.h"
#include "cheques/logic/cheque_register.h"
#include "cheques/logic/cheque_status.h"
#include "cheques/logic/deposit.h"
#include "cheques/logic/month_arithmetic.h"
#include "cheques/logic/series.h"
#include "cheques/logic/series_posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "tables/work_area.h"

namespace orv::cheques {
namespace {

using expr::Args;
using expr::Value;

// A missing argument becomes empty text, which chequeKindOf rejects like any unknown code; case
// and surrounding blanks are ignored.
const ChequeKind& kindArg(Args& args, std::size_t i) {
  const ChequeKind* k = chequeKindOf(args.has(i) ? args.text(i) : std::string());
  if (!k) args.fail(std::string(args.name()) + ": el tipo debe ser \"RECI\" o \"GIRA\"");
  return *k;
}

// Resolves a script alias to a work area open in the session's workspace.
tables::WorkArea& areaArg(datastore::Session& s, Args& args, std::size_t i) {
  tables::WorkArea* a = s.ws.find(args.text(i));
  if (!a) args.fail(std::string(args.name()) + ": no hay una tabla abierta con el alias " + args.text(i));
  return *a;
}

// Gives empty text when the memory variable is absent or not text.
std::string textVar(datastore::Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return v && v->isText() ? v->text() : std::string();
}

// An explicit argument wins; otherwise the named memory variable is used, such as MCODIGO for the
// counterparty code.
std::string textOr(Args& args, std::size_t i, datastore::Session& s, const char* fallbackVar) {
  return args.has(i) ? args.text(i) : textVar(s, fallbackVar);
}

// An element of an array row, or nil.
const Value& element(const Value& row, std::size_t i) {
  // A shared static nil is returned for non-arrays and out-of-range positions, so callers can read
  // rows of any shape without checks.
  static const Value nil;
  if (!row.isArray() || row.array()->size() <= i) return nil;
  return (*row.array())[i];
}

// These readers turn a wrong or missing element into empty text, a zero number or a blank date
// instead of an error.
std::string textAt(const Value& row, std::size_t i) {
  const Value& v = element(row, i);
  return v.isText() ? v.text() : std::string();
}

expr::Number numberAt(const Value& row, std::size_t i) {
  const Value& v = element(row, i);
  return v.isNumber() ? v.number() : expr::Number();
}

expr::Date dateAt(const Value& row, std::size_t i) {
  const Value& v = element(row, i);
  return v.isDate() ? v.date() : expr::Date();
}

// Each row becomes {label, number, bank, deposit, value}, the same positions seriesFrom reads
// back.
Value seriesValue(const std::vector<SeriesRow>& rows) {
  expr::Array out;
  for (const SeriesRow& r : rows)
    out.push_back(Value::array({Value(r.label), Value(r.number), Value(r.bank), Value(r.deposit), Value(r.value)}));
  return Value::array(std::move(out));
}

std::vector<SeriesRow> seriesFrom(const Value& v) {
  std::vector<SeriesRow> rows;
  // A non-array series gives no rows, and malformed rows yield defaulted fields rather than
  // failing.
  if (!v.isArray()) return rows;
  for (const Value& r : *v.array())
    rows.push_back({textAt(r, 0), textAt(r, 1), textAt(r, 2), dateAt(r, 3), numberAt(r, 4)});
  return rows;
}

Value seriesArg(Args& args, std::size_t i, datastore::Session& s) {
  // Without an explicit series argument the ASERIECH variable is used, or nil when it does not
  // exist.
  if (args.has(i)) return args.at(i);
  const Value* v = s.rt.vars().find("ASERIECH");
  return v ? *v : Value();
}

// Builds {rows, valuesTotal, lastCumulative}; the eight row positions match those statusFrom
// reads.
Value statusValue(const ChequeStatus& st) {
  expr::Array rows;
  for (const ChequeStatusRow& r : st.rows)
    rows.push_back(Value::array({Value(r.number), Value(r.reference), Value(r.emision), Value(r.vence), Value(r.bank),
                                 Value(r.value), Value(r.balance), Value(r.cumulative)}));
  return Value::array({Value::array(std::move(rows)), Value(st.valuesTotal), Value(st.lastCumulative)});
}

ChequeStatus statusFrom(const Value& v) {
  ChequeStatus st;
  // Only the rows are rebuilt from the array passed; totals keep their defaults, which ORDENABRWCH
  // does not use.
  if (!v.isArray()) return st;
  for (const Value& r : *v.array())
    st.rows.push_back({textAt(r, 0), textAt(r, 1), dateAt(r, 2), dateAt(r, 3), textAt(r, 4), numberAt(r, 5),
                       numberAt(r, 6), numberAt(r, 7)});
  return st;
}

std::vector<DepositCheque> selectionFrom(const Value& v) {
  std::vector<DepositCheque> out;
  if (!v.isArray()) return out;
  // A row is kept only when its number or code is non-blank after trimming, so empty placeholder
  // rows are dropped.
  for (const Value& r : *v.array())
    if (!datastore::trimBoth(textAt(r, 0)).empty() || !datastore::trimBoth(textAt(r, 3)).empty())
      out.push_back({textAt(r, 0), textAt(r, 1), numberAt(r, 2), textAt(r, 3)});
  return out;
}

void storeSelection(const expr::ArrayRef& target, const DepositSelection& sel) {
  // The target array is cleared and refilled in place, so the script's own array reflects the new
  // selection.
  target->clear();
  for (const DepositCheque& c : sel.rows())
    target->push_back(Value::array({Value(c.number), Value(c.bank), Value(c.balance), Value(c.code)}));
}

// Rebuilds a DepositSelection from a selection array by marking every kept row and accepting them
// all.
DepositSelection selectionOf(const Value& v) {
  DepositSelection sel;
  std::vector<DepositCandidate> marked;
  for (const DepositCheque& c : selectionFrom(v)) {
    DepositCandidate m;
    m.marked = true;
    m.number = c.number;
    m.bank = c.bank;
    m.balance = c.balance;
    m.code = c.code;
    marked.push_back(m);
  }
  sel.accept(marked);
  return sel;
}

void registerSeriesRoutines(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("FT_MADD", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("FT_MADD", a);
    // The date defaults to today and the month count to 0; the third argument is read as a
    // logical.
    const expr::Date date = args.has(0) ? args.date(0) : expr::Date::today();
    const int months = static_cast<int>(args.integer(1, 0));
    return Value(FT_MADD(date, months, args.has(2) && args.logical(2)));
  });
  f.add("GENERASERIE", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GENERASERIE", a);
    SeriesRequest r;
    r.total = args.has(0) ? args.number(0) : expr::Number();
    // Count is clamped to 0..kMaxCheques+1 and days to 0..999; mode 2 selects every-days spacing,
    // any other value monthly.
    r.count = static_cast<int>(std::clamp<std::int64_t>(args.integer(1, 0), 0, kMaxCheques + 1));
    r.bank = args.has(2) ? args.text(2) : std::string();
    r.base = args.has(3) ? args.date(3) : expr::Date();
    r.spacing = args.integer(4, 1) == 2 ? Spacing::EveryDays : Spacing::Monthly;
    r.days = static_cast<int>(std::clamp<std::int64_t>(args.integer(5, 0), 0, 999));
    r.appliesTo = args.has(6) ? args.text(6) : std::string();
    r.code = textOr(args, 7, *ss, "MCODIGO");
    auto rows = GENERASERIE(ss->ui, r);
    // NSUMCHE is zero when GENERASERIE gave no rows.
    ss->rt.vars().set("NSUMCHE", Value(rows ? seriesTotal(*rows) : expr::Number()));
    return seriesValue(rows ? *rows : std::vector<SeriesRow>());
  });
  for (const char* name : {"SUMACOMBOBX", "SUMMOVI2"}) {
    // Both names share one body; `name` is captured so argument messages carry the name actually
    // called.
    f.add(name, [ss, name](expr::Runtime&, std::vector<Value>& a) {
      Args args(name, a);
      const ChequeKind& kind = kindArg(args, 0);
      expr::Array texts;
      for (const AppliesToEntry& e : SUMACOMBOBX(*ss, kind, textOr(args, 1, *ss, "MCODIGO")))
        texts.push_back(Value(e.text));
      // An empty list still gets one empty text, and the same list is stored in AFACCOMBO.
      if (texts.empty()) texts.push_back(Value(std::string()));
      Value list = Value::array(std::move(texts));
      ss->rt.vars().set("AFACCOMBO", list);
      return list;
    });
  }
  f.add("REGISTRSERIE", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("REGISTRSERIE", a);
    const ChequeKind& kind = kindArg(args, 2);
    // REGISTRSERIE and GRABACHEQ fill the same entry (code, date, detail, appliesTo, total,
    // series) from different argument positions.
    SeriesEntry e{textOr(args, 6, *ss, "MCODIGO"), args.has(3) ? args.date(3) : expr::Date(),
                  args.has(4) ? args.text(4) : std::string(), args.has(0) ? args.text(0) : std::string(),
                  args.has(1) ? args.number(1) : expr::Number(), seriesFrom(seriesArg(args, 5, *ss))};
    return Value(REGISTRSERIE(*ss, kind, e));
  });
  f.add("GRABACHEQ", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABACHEQ", a);
    const ChequeKind& kind = kindArg(args, 0);
    SeriesEntry e{textOr(args, 6, *ss, "MCODIGO"), args.has(1) ? args.date(1) : expr::Date(),
                  args.has(2) ? args.text(2) : std::string(), args.has(3) ? args.text(3) : std::string(),
                  args.has(4) ? args.number(4) : expr::Number(), seriesFrom(seriesArg(args, 5, *ss))};
    return Value(GRABACHEQ(*ss, kind, e));
  });
  f.add("ACTSLDCH", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTSLDCH", a);
    const std::string k = args.has(0) ? args.text(0) : std::string();
    const accounts::AccountKind* account = accounts::accountKindOf(k);
    // An account code is tried first; a cheque kind code is then mapped to its account kind.
    if (!account)
      if (const ChequeKind* ck = chequeKindOf(k)) account = &ck->account();
    if (!account) args.fail("ACTSLDCH: el tipo debe ser \"CLIE\" o \"PROV\"");
    return Value(ACTSLDCH(*ss, *account, args.text(1)));
  });
}

void registerStatusAndDepositRoutines(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("SUMCHEQ", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("SUMCHEQ", a);
    const ChequeKind& kind = kindArg(args, 0);
    accounts::AccountTables t(*ss, kind.account());
    // When the kind's account tables cannot be opened the result is an empty status, not an error.
    if (!t.isOpen()) return statusValue({});
    const std::string code = accounts::codeKey(textOr(args, 1, *ss, "MCODIGO"));
    // The scope limits movements to the counterparty's code key before the shown movements are
    // read.
    t.movements().setScope(Value(code), Value(code));
    return statusValue(SUMCHEQ(accounts::readShownMovements(t.movements())));
  });
  f.add("ORDENABRWCH", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("ORDENABRWCH", a);
    ChequeStatus st = statusFrom(args.has(1) ? args.at(1) : Value());
    // Order 2 sorts by deposit date, any other value by number; only the rows element of the
    // rebuilt status is returned.
    ORDENABRWCH(st, args.integer(0, 1) == 2 ? StatusOrder::DepositDate : StatusOrder::Number);
    return (*statusValue(st).array())[0];
  });
  f.add("ACTUDEPOS", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUDEPOS", a);
    const expr::ArrayRef& candidates = args.array(0);
    const expr::ArrayRef& target = args.array(1);
    // The current selection is rebuilt first, then the marked candidates are accepted into it.
    DepositSelection sel = selectionOf(args.at(1));
    std::vector<DepositCandidate> list;
    for (const Value& r : *candidates) {
      DepositCandidate c;
      // Only a logical .T. counts as marked.
      c.marked = element(r, 0).isLogical() && element(r, 0).logical();
      c.vence = dateAt(r, 1);
      c.number = textAt(r, 2);
      c.bank = textAt(r, 3);
      c.reference = textAt(r, 4);
      c.balance = numberAt(r, 5);
      c.code = textAt(r, 6);
      list.push_back(c);
    }
    sel.accept(list);
    // Marks are reset to .F. on every candidate so a second call does not add them again.
    for (Value& r : *candidates)
      if (r.isArray() && !r.array()->empty()) (*r.array())[0] = Value(false);
    storeSelection(target, sel);
    return Value(sel.total());
  });
  f.add("DELCHEDEP", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("DELCHEDEP", a);
    const expr::ArrayRef& target = args.array(0);
    DepositSelection sel = selectionOf(args.at(0));
    // The script's 1-based index becomes 0-based; a missing index gives -1.
    sel.remove(static_cast<int>(args.integer(1, 0)) - 1);
    storeSelection(target, sel);
    return Value(sel.total());
  });
  f.add("GENERADEP", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GENERADEP", a);
    const expr::Date date = args.has(0) ? args.date(0) : expr::Date();
    const ChequeKind& kind = kindArg(args, 1);
    DepositOutcome out = GENERADEP(*ss, kind, date, selectionFrom(args.has(2) ? args.at(2) : Value()));
    return Value(static_cast<std::int64_t>(out.deposited.size()));
  });
}

void registerListRoutines(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("COMBO3INDEX", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("COMBO3INDEX", a);
    return Value(static_cast<std::int64_t>(COMBO3INDEX(areaArg(*ss, args, 0), args.text(1))));
  });
  f.add("BUSCA3A", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BUSCA3A", a);
    return Value(BUSCA3A(areaArg(*ss, args, 0), areaArg(*ss, args, 1), args.text(2),
                         args.has(3) ? args.text(3) : std::string()));
  });
  f.add("CAMBIASCOP", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("CAMBIASCOP", a);
    // A failed count is returned as 0.
    auto n = areaArg(*ss, args, 0).countVisible();
    return Value(static_cast<std::int64_t>(n ? *n : 0));
  });
  f.add("ACTUBROWINIC", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUBROWINIC", a);
    tables::WorkArea& file = areaArg(*ss, args, 0);
    const std::uint32_t recno = file.recno();
    const bool atEnd = file.eof();
    std::int64_t count = 0;
    expr::Number total;
    expr::Date first, last;
    // Walks the whole area in its current order, so first and last are the VENCE values of the
    // first and last rows: 1 March and 5 April give the range of those two dates. With no rows
    // both dates stay blank.
    for (tables::Status st = file.goTop(); st && !file.eof(); st = file.skip(1)) {
      if (count++ == 0) first = accounts::dateOf(file, "VENCE");
      last = accounts::dateOf(file, "VENCE");
      total = total + accounts::numberOf(file, "MONTO");
    }
    // The position is restored only when the area was not at eof; otherwise it is left at eof
    // after the loop.
    if (!atEnd) file.goTo(recno);
    return Value::array({Value(count), Value(accounts::money(total)), Value(accounts::rangeLabel(first, last))});
  });
}

}  // namespace

void registerChequeFunctions(datastore::Session& s) {
  registerSeriesRoutines(s);
  registerStatusAndDepositRoutines(s);
  registerListRoutines(s);
}

}  // namespace orv::cheques
