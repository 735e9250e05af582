// OrvLinea: the line register.
#include "inventory/logic/line_register.h"

#include <thread>

#include "accounts/logic/counterparty_register.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::inventory {

using datastore::trimBoth;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

std::string textVar(datastore::Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

long lregOf(datastore::Session& s) {
  const Value* v = s.rt.vars().find("LREG");
  return (v && v->isNumber()) ? static_cast<long>(v->number().toInt()) : -1;
}

std::string fieldText(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

// The key as stored: three characters.
std::string lineKey(const std::string& key) { return datastore::padRight(trimBoth(key), 3); }

bool keyTaken(WorkArea& lines, const std::string& key, long lreg) {
  const std::uint32_t recno = lines.recno();
  const bool atEnd = lines.eof();
  bool taken = false;
  auto hit = lines.seek(Value(lineKey(key)));
  while (hit && *hit && !lines.eof() && lineKey(fieldText(lines, "ORDL")) == lineKey(key)) {
    if (lreg < 0 || lines.recno() != static_cast<std::uint32_t>(lreg)) {
      taken = true;
      break;
    }
    if (!lines.skip(1)) break;
  }
  if (atEnd) {
    if (lines.goBottom()) lines.skip(1);
  } else {
    lines.goTo(recno);
  }
  return taken;
}

}  // namespace

LineRegister::LineRegister(datastore::Session& s) : s_(s) {}

std::unique_ptr<LineRegister> LineRegister::open(datastore::Session& s) {
  std::unique_ptr<LineRegister> r(new LineRegister(s));
  r->table_ = std::make_unique<OpenedTable>(s, "ORVLINEA", "ORVLINEX", "Line");
  if (!r->table_->isOpen()) return nullptr;
  if (!r->table_->setOrder("OrdLinea")) {
    s.ui.message(r->table_->status().toString(), "Error.....", ui::Icon::Stop);
    return nullptr;
  }
  r->lines().goTop();
  return r;
}

LineRegister::~LineRegister() {
  if (table_ && table_->isOpen()) table_->area().commit();
}

WorkArea& LineRegister::lines() { return table_->area(); }

void LineRegister::prepare(char mode) {
  auto& vars = s_.rt.vars();
  if (mode == 'N' || lines().eof()) {
    vars.set("MORDL", Value(std::string(3, ' ')));
    vars.set("MDESCRIP", Value(std::string(40, ' ')));
    vars.set("LREG", Value(-1));
    return;
  }
  vars.set("MORDL", Value(fieldText(lines(), "ORDL")));
  vars.set("MDESCRIP", Value(fieldText(lines(), "DESCRIP")));
  vars.set("LREG", Value(static_cast<std::int64_t>(lines().recno())));
}

bool LineRegister::validateKey(const std::string& key) {
  if (trimBoth(key).empty()) {
    ui::PARE(s_.ui, kLineKeyEmpty);
    return false;
  }
  if (keyTaken(lines(), key, lregOf(s_))) {
    ui::PARE(s_.ui, kLineKeyExists);
    return false;
  }
  return true;
}

bool LineRegister::save(char mode) {
  WorkArea& a = lines();
  const std::string key = trimBoth(textVar(s_, "MORDL"));
  const long lreg = mode == 'N' ? -1 : lregOf(s_);
  if (key.empty()) {
    ui::PARE(s_.ui, kLineKeyEmpty);
    return false;
  }
  if (mode != 'N' && lreg <= 0) return false;
  Status st;
  for (;;) {
    st = a.lockTable();
    if (!st.isBusy()) break;
    std::this_thread::sleep_for(s_.lockRetryWait);
  }
  if (st && keyTaken(a, key, lreg)) {
    a.unlockAll();
    ui::PARE(s_.ui, kLineKeyExists);
    return false;
  }
  datastore::Posting p(s_, "Línea de productos");
  if (st) {
    std::vector<datastore::PostValue> values = {
        {"ORDL", Value(key)}, {"DESCRIP", Value(expr::utf8::toUpper(trimBoth(textVar(s_, "MDESCRIP"))))}};
    if (mode == 'N')
      p.append(a.alias(), values);
    else
      p.rewrite(a.alias(), static_cast<std::uint32_t>(lreg), values);
    st = p.run();
  }
  a.unlockAll();
  if (!st) {
    s_.ui.message("No se pudo grabar la línea;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  const std::vector<std::uint32_t> added = p.appendedRecords(a.alias());
  a.goTo(mode == 'N' && !added.empty() ? added.front() : static_cast<std::uint32_t>(lreg));
  return true;
}

bool LineRegister::remove() {
  WorkArea& a = lines();
  if (a.eof()) return false;
  if (s_.ui.ask(accounts::kDeleteQuestion, "Atención.....", {"  &Si  ", "  &No  "}, ui::Icon::Question) != 0)
    return false;
  datastore::Posting p(s_, "Borrado de línea");
  p.remove(a.alias(), a.recno());
  Status st = p.run();
  if (!st) {
    s_.ui.message("No se pudo borrar la línea;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  a.skip(-1);
  if (a.eof() || a.deleted()) a.goTop();
  return true;
}

}  // namespace orv::inventory
