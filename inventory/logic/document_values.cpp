// The named values, tables and field readers the documents share.
#include "inventory/logic/document_values.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/field_codec.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::inventory {

using expr::Date;
using expr::Number;
using expr::Value;
using tables::WorkArea;

std::string fieldText(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

Number fieldNumber(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isNumber()) ? v->number() : Number();
}

Date fieldDate(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isDate()) ? v->date() : Date();
}

Value blanks(std::size_t width) { return Value(std::string(width, ' ')); }
Value zero(int decimals) { return Value(Number::fromScaled(0, decimals)); }

std::string padded(const std::string& text, std::size_t width) {
  return datastore::padRight(datastore::trimRight(text), width);
}

int vatClassIndex(const std::string& civa) {
  const std::string c = datastore::upperAscii(datastore::trimBoth(civa));
  return c.size() == 1 && c[0] >= 'A' && c[0] <= 'D' ? c[0] - 'A' : -1;
}

namespace {

void settle(datastore::Session& s, bool onCredit, const Date& issued, const Date& due, const Number& days) {
  if (!onCredit) {
    s.rt.vars().set("MDIAS", Value(Number::fromScaled(0, 0)));
    s.rt.vars().set("MVENCE", Value(issued));
  } else if (due.isEmpty()) {
    s.rt.vars().set("MVENCE", Value(issued.plusDays(static_cast<int>(days.toInt()))));
  }
}

}  // namespace

// --- DocumentValues ------------------------------------------------------------

DocumentValues::~DocumentValues() {
  if (scoped_) vs_.rt.vars().popScope();
}

void DocumentValues::useScope(bool privateValues) {
  privateValues_ = privateValues;
  if (privateValues && !scoped_) {
    vs_.rt.vars().pushScope();
    scoped_ = true;
  }
}

void DocumentValues::declare(const char* name, Value v) {
  if (privateValues_)
    vs_.rt.vars().declarePrivate(name, std::move(v));
  else
    vs_.rt.vars().declarePublic(name, std::move(v));
}

void DocumentValues::set(const char* name, Value v) { vs_.rt.vars().set(name, std::move(v)); }

Value DocumentValues::value(const char* name) const {
  const Value* v = vs_.rt.vars().find(name);
  return v ? *v : Value();
}

std::string DocumentValues::text(const char* name) const {
  const Value* v = vs_.rt.vars().find(name);
  return v && v->isText() ? v->text() : std::string();
}

Number DocumentValues::number(const char* name) const {
  const Value* v = vs_.rt.vars().find(name);
  if (!v) return {};
  if (v->isNumber()) return v->number();
  if (v->isText()) return Number::parse(v->text()).value_or(Number());
  return {};
}

Date DocumentValues::date(const char* name) const {
  const Value* v = vs_.rt.vars().find(name);
  if (!v) return {};
  if (v->isDate()) return v->date();
  if (v->isText()) return Date::ctod(v->text());
  return {};
}

bool DocumentValues::logical(const char* name) const {
  const Value* v = vs_.rt.vars().find(name);
  if (!v) return false;
  if (v->isLogical()) return v->logical();
  return v->isText() && datastore::upperAscii(datastore::trimBoth(v->text())) == "S";
}

void DocumentValues::declareFieldValues(const WorkArea* table) { fieldValues(table, true, nullptr); }

void DocumentValues::blankFieldValues(const WorkArea* table, const char* except) { fieldValues(table, false, except); }

void DocumentValues::fieldValues(const WorkArea* table, bool declaring, const char* except) {
  if (!table) return;
  for (const tables::FieldDescriptor& d : table->structure()) {
    if (except && d.name == except) continue;
    Value v = tables::blankValue(d);
    if (d.type == 'N') v = zero(d.decimals);
    const std::string name = "M" + d.name;
    if (declaring)
      declare(name.c_str(), std::move(v));
    else
      set(name.c_str(), std::move(v));
  }
}

void DocumentValues::settleDueDate(bool onCredit, const Date& issued) {
  settle(vs_, onCredit, issued, date("MVENCE"), number("MDIAS"));
}

// --- ExactValues ---------------------------------------------------------------

Value ExactValues::get(const char* name) const {
  const Value* v = s.rt.vars().find(name);
  return v ? *v : Value();
}

std::string ExactValues::text(const char* name) const {
  const Value v = get(name);
  return v.isText() ? v.text() : std::string();
}

Number ExactValues::number(const char* name) const {
  const Value v = get(name);
  return v.isNumber() ? v.number() : Number();
}

Date ExactValues::date(const char* name) const {
  const Value v = get(name);
  return v.isDate() ? v.date() : Date();
}

void ExactValues::set(const char* name, Value v) const { s.rt.vars().set(name, std::move(v)); }

void ExactValues::setRecord(WorkArea& record) const {
  for (const tables::FieldDescriptor& d : record.structure()) {
    auto val = record.get(d.name);
    if (val) set(("M" + d.name).c_str(), *val);
  }
}

void ExactValues::declare(bool privateValue, const char* name, Value v) const {
  if (privateValue)
    s.rt.vars().declarePrivate(name, std::move(v));
  else
    s.rt.vars().declarePublic(name, std::move(v));
}

void ExactValues::settleDueDate(bool onCredit, const Date& issued) const {
  settle(s, onCredit, issued, date("MVENCE"), number("MDIAS"));
}

std::uint32_t documentMovement(WorkArea* movi, const std::string& code, const std::string& number,
                               const std::string& tip) {
  if (!movi) return 0;
  const std::string key = accounts::codeKey(code) + accounts::numberKey(number);
  auto hit = movi->seek(Value(key));
  for (tables::Status st = tables::Status::ok(); hit && *hit && st && !movi->eof(); st = movi->skip(1)) {
    if (accounts::codeKey(fieldText(*movi, "CODIGO")) + accounts::numberKey(fieldText(*movi, "NUMERO")) != key) break;
    if (datastore::trimRight(fieldText(*movi, "TIP")) == tip &&
        datastore::trimBoth(fieldText(*movi, "COMPROBA")) == tip + datastore::trimBoth(number))
      return movi->recno();
  }
  return 0;
}

// --- tables --------------------------------------------------------------------

bool openDocumentTables(datastore::Session& s, std::initializer_list<DocumentTable> tables) {
  datastore::AreaKeeper keep(s.ws);
  for (const DocumentTable& t : tables) {
    const std::string alias = datastore::GETNEWALIAS(s, t.prefix);
    if (!datastore::ABRIR(s, alias, accounts::pathVariable(s, t.var), "S", {accounts::pathVariable(s, t.indexVar)}))
      return false;
    *t.alias = alias;
    WorkArea* a = s.ws.find(alias);
    tables::Status st = a->setOrder(t.tag);
    if (st && t.filter) st = a->setFilter(t.filter);
    if (st) st = a->goTop();
    if (!st) {
      s.ui.message("No se pudo preparar " + alias + ";" + st.toString(), "Error.....", ui::Icon::Stop);
      return false;
    }
  }
  return true;
}

void closeDocumentTables(datastore::Session& s, std::initializer_list<const std::string*> aliases) {
  for (const std::string* alias : aliases)
    if (!alias->empty())
      if (WorkArea* a = s.ws.find(*alias)) s.ws.close(a->number());
}

}  // namespace orv::inventory
