// CONSULTFAC's logic: selection, totals, period label.
#include "sales/logic/invoice_query.h"

#include <algorithm>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::sales {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Date;
using expr::Number;
using expr::Value;
using tables::WorkArea;

namespace {

constexpr const char* kProcessingTitle = "Procesando datos";
constexpr long kRefreshEvery = 150;

const QuerySide kSales{"CLIE",     "ORVTRVTS", "ORVTRVTX",  "CLIENTE",   "TOTAL_VTA", "FC", "FE",
                       "Facturas de Venta emitidas", "12001", "DETALLEFAC", "EDITAFAC"};
const QuerySide kPurchases{"PROV",      "ORVTRCMP", "ORVTRCMX",   "PROVEED",    "TOTAL_CMP", "CC", "CE",
                           "Facturas de Compra recibidas", "12002", "DETALLFCMP", "EDITAFACCM"};

const char* const kMonths[12] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

std::string monthYear(Date d) { return std::string(kMonths[d.month() - 1]) + "/" + std::to_string(d.year()); }

struct Slots {
  InvoiceQuery* screen = nullptr;
  std::unique_ptr<InvoiceQuery> script;
};

Slots& slotsOf(datastore::Session& s) {
  std::shared_ptr<void>& held = s.held["CONSULTFAC"];
  if (!held) held = std::make_shared<Slots>();
  return *static_cast<Slots*>(held.get());
}

// The record pointer of an area, put back when the keeper goes.
class RecordKeeper {
 public:
  explicit RecordKeeper(WorkArea& a) : a_(a), recno_(a.recno()), atEnd_(a.eof()) {}
  ~RecordKeeper() {
    if (atEnd_ || !recno_) {
      if (a_.goBottom()) a_.skip(1);
    } else if (!a_.goTo(recno_) || a_.eof()) {
      a_.goTop();
    }
  }

 private:
  WorkArea& a_;
  std::uint32_t recno_;
  bool atEnd_;
};

}  // namespace

const QuerySide* querySide(std::string_view side) {
  const std::string s = datastore::upperAscii(trimBoth(std::string(side)));
  if (s == "CLIE") return &kSales;
  if (s == "PROV") return &kPurchases;
  return nullptr;
}

std::string InvoiceQuery::periodText(Date first, Date last) {
  if (first.isEmpty() || last.isEmpty()) return "[Sin movimiento]";
  return "[" + monthYear(first) + " a " + monthYear(last) + "]";
}

std::unique_ptr<InvoiceQuery> InvoiceQuery::open(datastore::Session& s, std::string_view sideName,
                                                 bool privateValues) {
  const QuerySide* side = querySide(sideName);
  if (!side) return nullptr;
  std::unique_ptr<InvoiceQuery> q(new InvoiceQuery(s, *side));
  q->privateValues_ = privateValues;
  if (privateValues) {
    s.rt.vars().pushScope();
    q->scoped_ = true;
  }
  if (!q->openTables()) return nullptr;
  q->declare("NTIPFAC", Value(Number::fromInt(1)));
  q->declare("CELSCOPE", Value(std::string("0")));
  q->declare("DFECINI", Value(Date()));
  q->declare("DFECFIN", Value(Date()));
  q->declare("NRECS", Value(Number::fromInt(0)));
  q->declare("NBASE", Value(Number::fromScaled(0, 2)));
  q->declare("NIVAS", Value(Number::fromScaled(0, 2)));
  q->declare("NTOTFACS", Value(Number::fromScaled(0, 2)));
  q->declare("CLADOFAC", Value(std::string(side->side)));
  q->declare("CALIFACS", Value(q->headersAlias_));
  s.rt.vars().set("CLADOFAC", Value(std::string(side->side)));
  s.rt.vars().set("CALIFACS", Value(q->headersAlias_));
  // The period of the issue dates (order FecEmisi), then the totals of everything.
  WorkArea* sum = s.ws.find(q->sumAlias_);
  Date first, last;
  if (sum->setOrder("FecEmisi")) {
    if (sum->goTop() && !sum->eof()) {
      auto v = sum->get("EMISION");
      if (v && v->isDate()) first = v->date();
      if (sum->goBottom() && !sum->eof()) {
        auto w = sum->get("EMISION");
        if (w && w->isDate()) last = w->date();
      }
    }
  }
  q->declare("CPERIODO", Value(periodText(first, last)));
  s.rt.vars().set("CPERIODO", Value(periodText(first, last)));
  q->SUMDATFACS();
  return q;
}

InvoiceQuery::~InvoiceQuery() {
  Slots& slots = slotsOf(s_);
  if (slots.screen == this) slots.screen = nullptr;
  for (const std::string* alias : {&headersAlias_, &sumAlias_, &partiesAlias_})
    if (!alias->empty())
      if (WorkArea* a = s_.ws.find(*alias)) s_.ws.close(a->number());
  if (scoped_) s_.rt.vars().popScope();
}

bool InvoiceQuery::openTables() {
  datastore::AreaKeeper keep(s_.ws);
  struct Wanted {
    const char* var;
    const char* indexVar;
    const char* prefix;
    std::string* alias;
  };
  const Wanted wanted[] = {{side_.tableVar, side_.indexVar, "Facs", &headersAlias_},
                           {side_.tableVar, side_.indexVar, "FcSm", &sumAlias_},
                           {"ORVCLNT", "ORVCLNTX", "Clie", &partiesAlias_}};
  for (const Wanted& w : wanted) {
    const std::string alias = datastore::GETNEWALIAS(s_, w.prefix);
    if (!datastore::ABRIR(s_, alias, accounts::pathVariable(s_, w.var), "S", {accounts::pathVariable(s_, w.indexVar)}))
      return false;
    *w.alias = alias;
  }
  s_.ws.find(partiesAlias_)->setOrder("Codigo");
  return s_.ws.find(headersAlias_)->setOrder("NumTipo").isOk();
}

void InvoiceQuery::declare(const char* name, Value v) {
  if (privateValues_)
    s_.rt.vars().declarePrivate(name, std::move(v));
  else if (!s_.rt.vars().exists(name))  // a script's own choice stays
    s_.rt.vars().declarePublic(name, std::move(v));
}

WorkArea* InvoiceQuery::headers() { return headersAlias_.empty() ? nullptr : s_.ws.find(headersAlias_); }
WorkArea* InvoiceQuery::parties() { return partiesAlias_.empty() ? nullptr : s_.ws.find(partiesAlias_); }

Date InvoiceQuery::date(const char* name) const {
  const Value v = s_.rt.vars().get(name);
  return v.isDate() ? v.date() : Date();
}

std::string InvoiceQuery::scope() const {
  const Value v = s_.rt.vars().get("CELSCOPE");
  const std::string c = v.isText() ? trimBoth(v.text()) : std::string("0");
  return c == "1" || c == "2" ? c : "0";
}

std::string InvoiceQuery::periodLabel() const {
  const Value v = s_.rt.vars().get("CPERIODO");
  return v.isText() ? v.text() : std::string();
}

void InvoiceQuery::setKind(int choice) {
  if (choice < 1 || choice > 3) choice = 1;
  s_.rt.vars().set("NTIPFAC", Value(Number::fromInt(choice)));
  s_.rt.vars().set("CELSCOPE", Value(std::to_string(choice - 1)));
  SUMDATFACS();
}

void InvoiceQuery::select(bool withRange) {
  WorkArea* h = headers();
  if (!h) return;
  h->clearScope();
  h->setFilter("");
  const std::string kind = scope();
  const std::string type = kind == "1" ? side_.creditType : kind == "2" ? side_.cashType : "";
  rangeApplied_ = withRange;
  if (withRange) {
    // A date range goes through the date index (the other dates are never
    // read): in date order, limited to the range (and the kind).
    const std::string first = date("DFECINI").dtos(), last = date("DFECFIN").dtos();
    if (!type.empty() && h->setOrder("TipoEmVta")) {
      h->setScope(Value(type + first), Value(type + last));
    } else {
      h->setOrder("FecEmisi");
      h->setScope(Value(first), Value(last));
      if (!type.empty()) h->setFilter("TIPO == \"" + type + "\"");
    }
  } else if (!type.empty()) {
    h->setOrder("TipoNumero");
    h->setScope(Value(type), Value(type));
  } else {
    h->setOrder("NumTipo");
  }
  h->goTop();
}

QueryTotals InvoiceQuery::sum(bool withRange, ui::Progress& meter) {
  QueryTotals t;
  WorkArea* a = s_.ws.find(sumAlias_);
  if (!a) return t;
  const std::string kind = scope();
  const std::string type = kind == "1" ? side_.creditType : kind == "2" ? side_.cashType : "";
  const bool sales = std::string(side_.side) == "CLIE";
  std::string wantType;  // checked per record when the order does not limit it
  a->clearScope();
  a->setFilter("");
  const Date from = date("DFECINI");
  if (withRange) {
    const std::string first = from.dtos(), last = date("DFECFIN").dtos();
    if (!type.empty() && sales) {
      a->setOrder("TipoEmVta");
      a->setScope(Value(type + first), Value(type + last));
    } else {
      a->setOrder("FecEmisi");
      a->setScope(Value(first), Value(last));
      wantType = type;
    }
  } else if (!type.empty()) {
    a->setOrder("TipoNumero");
    a->setScope(Value(type), Value(type));
  } else {
    a->setOrder("NumTipo");
  }
  // The meter: over a date range, the days of the range walked (the walk
  // goes in date order); over a kind, its headers as counted by the last
  // walk of everything; over everything, the table's records.
  const bool everything = !withRange && type.empty();
  const bool byDays = withRange && !from.isEmpty() && !date("DFECFIN").isEmpty();
  long expected = 0;
  if (byDays) {
    expected = static_cast<long>(date("DFECFIN").julian()) - from.julian() + 1;
  } else if (!everything && kindCounts_[kind == "1" ? 0 : 1] > 0) {
    expected = kindCounts_[kind == "1" ? 0 : 1];
  } else {
    auto n = a->recCount();
    expected = n ? static_cast<long>(*n) : 0;
  }
  meter.setTotal(std::max(expected, 1L));
  const int tipo = a->fieldPos("TIPO"), base = a->fieldPos("BASE"), vat = a->fieldPos("IVA"),
            total = a->fieldPos(side_.totalField), issued = a->fieldPos("EMISION");
  auto num = [&](int pos) {
    auto v = a->get(pos);
    return (v && v->isNumber()) ? v->number() : Number();
  };
  long walked = 0, credit = 0, cash = 0;
  for (tables::Status st = a->goTop(); st && !a->eof(); st = a->skip(1)) {
    // The screen is refreshed every so many records.
    if (++walked % kRefreshEvery == 0) {
      long done = walked;
      if (byDays) {
        auto v = a->get(issued);
        done = v && v->isDate() ? static_cast<long>(v->date().julian()) - from.julian() : 0;
      }
      meter.setValue(done);
    }
    if (!wantType.empty() || everything) {
      auto v = a->get(tipo);
      const std::string stored = v && v->isText() ? trimRight(v->text()) : std::string();
      if (!wantType.empty() && stored != wantType) continue;
      if (stored == side_.creditType) ++credit;
      if (stored == side_.cashType) ++cash;
    }
    ++t.count;
    t.base = t.base + num(base);
    t.vat = t.vat + num(vat);
    t.total = t.total + num(total);
  }
  if (everything) {
    kindCounts_[0] = credit;
    kindCounts_[1] = cash;
  }
  meter.setValue(std::max(expected, 1L));
  a->clearScope();
  return t;
}

QueryTotals InvoiceQuery::walk(bool select, bool withRange) {
  QueryTotals t;
  s_.ui.runWithProgress(kProcessing, kProcessingTitle, [&](ui::Progress& meter) {
    if (select) this->select(withRange);
    t = sum(withRange, meter);
  });
  return t;
}

void InvoiceQuery::publish(const QueryTotals& t) {
  totals_ = t;
  s_.rt.vars().set("NRECS", Value(Number::fromInt(t.count)));
  s_.rt.vars().set("NBASE", Value(t.base.withScale(2)));
  s_.rt.vars().set("NIVAS", Value(t.vat.withScale(2)));
  s_.rt.vars().set("NTOTFACS", Value(t.total.withScale(2)));
}

QueryTotals InvoiceQuery::SUMDATFACS() {
  const bool withRange = !date("DFECINI").isEmpty() && !date("DFECFIN").isEmpty();
  publish(walk(true, withRange));
  return totals_;
}

QueryTotals InvoiceQuery::HACEFILTRO() {
  publish(walk(true, true));
  return totals_;
}

QueryTotals InvoiceQuery::recomputeTotals() {
  if (WorkArea* h = headers()) {
    RecordKeeper keep(*h);
    publish(walk(false, rangeApplied_));
  }
  return totals_;
}

void InvoiceQuery::setRange(Date first, Date last) {
  if (first.isEmpty() && last.isEmpty()) first = last = Date::today();
  if (first.isEmpty()) first = Date::today();
  if (last.isEmpty()) last = first;
  s_.rt.vars().set("DFECINI", Value(first));
  s_.rt.vars().set("DFECFIN", Value(last));
  s_.rt.vars().set("CPERIODO", Value(periodText(first, last)));
}

std::string InvoiceQuery::partyLine() {
  WorkArea* h = headers();
  WorkArea* p = parties();
  if (!h || h->eof()) return {};
  auto code = h->get(side_.partyField);
  const std::string c = code && code->isText() ? code->text() : std::string();
  std::string name;
  if (p && !trimBoth(c).empty()) {
    auto hit = p->seek(Value(accounts::codeKey(c)));
    if (hit && *hit) {
      auto n = p->get("EMPRESA");
      if (n && n->isText()) name = trimRight(n->text());
    }
  }
  return trimRight(c) + " - " + name;
}

bool InvoiceQuery::standOn(std::uint32_t recno) {
  WorkArea* h = headers();
  if (!h || !recno) return false;
  if (h->goTo(recno) && !h->eof() && !h->deleted()) return true;
  h->goTop();
  return false;
}

void setScreenQuery(datastore::Session& s, InvoiceQuery* query) {
  Slots& slots = slotsOf(s);
  if (query) slots.script.reset();
  slots.screen = query;
}

InvoiceQuery* currentQuery(datastore::Session& s, std::string_view side, bool open) {
  Slots& slots = slotsOf(s);
  const QuerySide* wanted = querySide(side);
  if (slots.screen && (!wanted || wanted == &slots.screen->side())) return slots.screen;
  if (slots.script && wanted && wanted != &slots.script->side()) slots.script.reset();
  if (!slots.script && open && wanted) slots.script = InvoiceQuery::open(s, side, false);
  return slots.script.get();
}

}  // namespace orv::sales
