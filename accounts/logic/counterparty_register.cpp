// OrvClnt: the register's tables, buffers, GRABACLI and BORRAFICHA.
#include "accounts/logic/counterparty_register.h"

#include <thread>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/list_helpers.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/field_buffers.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::accounts {

using datastore::PostValue;
using datastore::trimBoth;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

// Reads a buffer as text; a missing buffer or one that holds another type gives "", so callers
// treat it like an empty one.
std::string bufferText(datastore::Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

// LREG as a whole number, or -1 when it is missing or not numeric; -1 is what codeIsTaken reads as
// "no record to exclude".
long lregOf(datastore::Session& s) {
  const Value* v = s.rt.vars().find("LREG");
  return (v && v->isNumber()) ? static_cast<long>(v->number().toInt()) : -1;
}

// The buffers of the table's fields, "M" + name, with the code cleaned.
std::vector<PostValue> bufferValues(datastore::Session& s, WorkArea& clients) {
  // The row counts as a supplier's when MDPTO, trimmed and upper-cased, equals the supplier kind's
  // department; PRECIO is then written blank.
  const bool supplier = datastore::upperAscii(trimBoth(bufferText(s, "MDPTO"))) == supplierAccounts().dpto;
  std::vector<PostValue> out;
  // One value per table field that has an "M" buffer; fields whose buffer is missing or nil are
  // left out, so the posting leaves them as they are.
  for (const tables::FieldLayout& f : clients.header().fields) {
    const std::string name = f.desc.name;
    const Value* v = s.rt.vars().find("M" + name);
    if (!v || v->isNil()) continue;
    Value value = *v;
    // CODIGO is stored trimmed and upper-cased, the same form GRABACLI checks with codeIsTaken, so
    // the check and the stored code agree.
    if (name == "CODIGO" && value.isText()) value = Value(expr::utf8::toUpper(trimBoth(value.text())));
    if (name == "DPTO" && value.isText()) value = Value(datastore::upperAscii(trimBoth(value.text())));
    if (name == "PRECIO" && supplier) value = Value(std::string());
    // Memo values are passed on as plain text values.
    out.emplace_back(name, value.type() == expr::Type::Memo ? Value(value.text()) : value);
  }
  return out;
}

// Retries only while the lock is busy, sleeping lockRetryWait between tries, with no limit on
// tries; success or any other failure is returned at once.
Status waitTableLock(datastore::Session& s, WorkArea& a) {
  for (;;) {
    Status st = a.lockTable();
    if (!st.isBusy()) return st;
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

}  // namespace

bool codeIsTaken(WorkArea& clients, std::string_view dpto, std::string_view code, long lreg) {
  // Order, record and end-of-file state are saved so they can be put back whatever the lookup did.
  const int order = clients.order();
  const std::uint32_t recno = clients.recno();
  const bool atEnd = clients.eof();
  bool taken = false;
  // When the DepCodi tag cannot be selected, nothing is looked up and the code counts as free.
  if (clients.setOrder("DepCodi")) {
    // The key is the department, trimmed, upper-cased and padded to 4, followed by the code padded
    // to kCodeWidth: department "clie" and code "A1" give "CLIE" + "A1" + 6 blanks.
    const std::string key = datastore::padRight(datastore::upperAscii(trimBoth(dpto)), 4) + codeKey(code);
    auto hit = clients.seek(Value(key));
    // Walks every row with the same DPTO+CODIGO and stops at the first row whose key differs.
    while (hit && *hit && !clients.eof() && textOf(clients, "DPTO") + textOf(clients, "CODIGO") == key) {
      // Record lreg itself is passed over, so a row being modified does not clash with its own
      // code; with lreg -1 any row counts.
      if (lreg < 0 || clients.recno() != static_cast<std::uint32_t>(lreg)) {
        taken = true;
        break;
      }
      if (!clients.skip(1)) break;
    }
  }
  clients.setOrder(order);
  // A pointer that was past the end has no record to go back to, so it is placed after the last
  // row.
  if (atEnd) {
    if (clients.goBottom()) clients.skip(1);
  } else {
    clients.goTo(recno);
  }
  return taken;
}

bool GRABACLI(datastore::Session& s, char mode, WorkArea& clients, WorkArea& accumulators) {
  const std::string code = expr::utf8::toUpper(trimBoth(bufferText(s, "MCODIGO")));
  const std::string dpto = bufferText(s, "MDPTO");
  // A new row has no record of its own, so any row with the code counts as taken.
  const long lreg = mode == 'N' ? -1 : lregOf(s);
  if (code.empty()) {
    ui::PARE(s.ui, kCodeEmpty);
    return false;
  }
  // The table lock is held across both the check and the posting, so no row with the same code can
  // be added in between.
  Status st = waitTableLock(s, clients);
  // When the lock failed, st is false: the check and the posting are skipped and the error message
  // below reports the failure.
  if (st && codeIsTaken(clients, dpto, code, lreg)) {
    clients.unlockAll();
    ui::PARE(s.ui, kCodeExists);
    return false;
  }
  // The client row and the accumulator row are written together when p.run() is called.
  datastore::Posting p(s, "Ficha de tercero");
  if (st) {
    if (mode == 'N')
      p.append(clients.alias(), bufferValues(s, clients));
    else
      p.rewrite(clients.alias(), static_cast<std::uint32_t>(lreg), bufferValues(s, clients));
    // The accumulator row is looked up by the padded code; a failed seek counts as missing, and
    // the row is appended with only CODIGO set.
    auto hit = accumulators.seek(Value(codeKey(code)));
    if (!hit || !*hit) p.append(accumulators.alias(), {{"CODIGO", Value(code)}});
    st = p.run();
  }
  // Unlocked whether the posting ran or not.
  clients.unlockAll();
  if (!st) {
    s.ui.message("No se pudo grabar la ficha;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  const std::vector<std::uint32_t> added = p.appendedRecords(clients.alias());
  // A new row: the first record appended to the clients table; a modified row: record LREG.
  clients.goTo(mode == 'N' && !added.empty() ? added.front() : static_cast<std::uint32_t>(lreg));
  return true;
}

bool BORRAFICHA(datastore::Session& s, const DeletionGuard& g) {
  // Nothing to delete without a master area or when it stands past the end.
  if (!g.master || g.master->eof()) return false;
  WorkArea* acum = g.accumulators;
  // 0 stands for "no accumulator row found"; then nothing is locked or deleted there.
  std::uint32_t accRecno = 0;
  if (acum) {
    auto hit = acum->seek(Value(g.code));
    if (hit && *hit) accRecno = acum->recno();
  }
  // Holding the accumulator row keeps postings for the code out until the deletion is done.
  if (accRecno && !waitRecordLock(s, *acum, accRecno)) return false;
  // Releases the accumulator lock; called on every exit once the lock may have been taken.
  auto release = [&] {
    if (acum) acum->unlockAll();
  };
  if (g.transactions) {
    WorkArea& t = *g.transactions;
    const int order = t.order();
    const std::uint32_t recno = t.recno();
    // Starts as used, so a tag that cannot be selected refuses the deletion.
    bool used = true;
    if (t.setOrder(g.transactionsOrder)) {
      auto hit = t.seek(Value(g.code));
      // A failed seek also counts as used; only a clean miss lets the deletion go on.
      used = !hit || *hit;
    }
    // Order and record are put back before the answer is acted on.
    t.setOrder(order);
    t.goTo(recno);
    if (used) {
      release();
      ui::PARE(s.ui, kHasMovements);
      return false;
    }
  }
  ui::KBBELL(s.ui);
  // Any answer but index 0, the "Si" button, declines and releases the lock.
  if (s.ui.ask(kDeleteQuestion, "Atención.....", {"  &Si  ", "  &No  "}, ui::Icon::Question) != 0) {
    release();
    return false;
  }
  datastore::Posting p(s, "Borrado de ficha");
  // The master row and its accumulator row are removed in one posting.
  p.remove(g.master->alias(), g.master->recno());
  if (accRecno) p.remove(acum->alias(), accRecno);
  Status st = p.run();
  release();
  if (!st) {
    s.ui.message("No se pudo borrar la ficha;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  // The deleted row is left behind by one step back; when that falls past the end or onto a
  // deleted row, the area goes to the top.
  g.master->skip(-1);
  if (g.master->eof() || g.master->deleted()) g.master->goTop();
  return true;
}

// --- the register screen's tables ------------------------------------------

WorkArea* CounterpartyRegister::openTable(const char* var, const char* indexVar, const char* prefix) {
  // A fresh alias with the given prefix; the table and index paths come from the named variables
  // and are opened in mode "S". nullptr when ABRIR fails.
  const std::string alias = datastore::GETNEWALIAS(s_, prefix);
  if (!datastore::ABRIR(s_, alias, pathVariable(s_, var), "S", {pathVariable(s_, indexVar)})) return nullptr;
  return s_.ws.find(alias);
}

std::unique_ptr<CounterpartyRegister> CounterpartyRegister::open(datastore::Session& s, const AccountKind& kind) {
  std::unique_ptr<CounterpartyRegister> r(new CounterpartyRegister(s, kind));
  // The scope is pushed and scoped_ set first, so the destructor pops it even when a later step
  // fails and r is dropped.
  s.rt.vars().pushScope();
  r->scoped_ = true;
  // Each table is opened only when the one before it opened, so a null clients_ means some open
  // failed; the destructor closes those that did open.
  r->movi_ = r->openTable(kind.movementVar, kind.movementIndexVar, "Movi");
  if (r->movi_) r->acum_ = r->openTable(kind.accumulatorVar, kind.accumulatorIndexVar, "Acum");
  if (r->acum_) r->clients_ = r->openTable("ORVCLNT", "ORVCLNTX", isClients(kind) ? "Clie" : "Prov");
  if (!r->clients_) return nullptr;
  Status st = r->movi_->setOrder("CodiNum");
  if (st) st = r->acum_->setOrder(kind.accumulatorTag);
  // The filter keeps the kind's rows only, as DPTO = "<the kind's dpto>".
  if (st) st = r->clients_->setFilter("DPTO = \"" + std::string(kind.dpto) + "\"");
  if (st) st = r->clients_->goTop();
  // Returning nullptr destroys r, which closes the opened tables and pops the scope.
  if (!st) {
    s.ui.message(st.toString(), "Error.....", ui::Icon::Stop);
    return nullptr;
  }
  auto& vars = s.rt.vars();
  // Declared in the scope pushed above, so they go away with it.
  vars.declarePrivate("CFUNCION", Value(kind.function));
  vars.declarePrivate(kind.aliasVar, Value(std::string(r->clients_->alias())));
  vars.declarePrivate("CALIMOVI", Value(std::string(r->movi_->alias())));
  vars.declarePrivate("CALIACUM", Value(std::string(r->acum_->alias())));
  r->loadBuffers();
  return r;
}

CounterpartyRegister::~CounterpartyRegister() {
  // Order of closing: counterparties, accumulators, movements, each committed before it is closed.
  for (WorkArea* a : {clients_, acum_, movi_}) {
    if (!a) continue;
    a->commit();
    s_.ws.close(a->number());
  }
  // The field buffers are released only when the counterparty table had opened.
  if (clients_) datastore::LIB_VAR(s_);
  if (scoped_) s_.rt.vars().popScope();
}

void CounterpartyRegister::loadBuffers() {
  // The buffer routines act on the selected area; AreaKeeper restores the previous selection when
  // it goes out of scope.
  datastore::AreaKeeper keep(s_.ws);
  s_.ws.select(clients_->number());
  s_.rt.vars().set("_ME", Value());
  if (clients_->eof())
    datastore::INIC_VAR(s_);
  else
    datastore::IGUAL_VAR(s_);
}

std::string CounterpartyRegister::currentCode() { return clients_->eof() ? std::string() : textOf(*clients_, "CODIGO"); }

expr::Number CounterpartyRegister::balance() {
  if (clients_->eof()) return expr::Number();
  // The accumulator row is found by the padded code; 0 when there is none.
  auto hit = acum_->seek(Value(codeKey(currentCode())));
  return (hit && *hit) ? numberOf(*acum_, "SALDO") : expr::Number();
}

void CounterpartyRegister::prepareForm(char mode) {
  auto& vars = s_.rt.vars();
  datastore::AreaKeeper keep(s_.ws);
  s_.ws.select(clients_->number());
  s_.rt.vars().set("_ME", Value());
  // Past the end, even mode 'M' gets blank buffers and LREG -1.
  if (mode == 'N' || clients_->eof()) {
    datastore::INIC_VAR(s_);
    vars.set("MPRECIO", Value("A"));
    vars.set("LREG", Value(-1));
  } else {
    datastore::IGUAL_VAR(s_);
    vars.set("LREG", Value(static_cast<std::int64_t>(clients_->recno())));
  }
  // Suppliers always get a blank MPRECIO, whichever branch ran; GRABACLI blanks PRECIO for them as
  // well.
  if (!isClients(kind_)) vars.set("MPRECIO", Value(""));
  vars.set("MDPTO", Value(kind_.dpto));
}

std::string CounterpartyRegister::formTitle(char mode) const {
  if (mode == 'N') return "Creación de Ficha";
  // Built from the buffers, so prepareForm must have loaded them first.
  const std::string name = trimBoth(bufferText(s_, "MEMPRESA"));
  const std::string code = trimBoth(bufferText(s_, "MCODIGO"));
  return std::string(isClients(kind_) ? "Ficha de Cliente - " : "Ficha de Proveedor - ") + name + "  -  " + code;
}

bool CounterpartyRegister::validateCode(const std::string& code) {
  if (trimBoth(code).empty()) {
    ui::PARE(s_.ui, kCodeEmpty);
    return false;
  }
  const std::string typed = expr::utf8::toUpper(trimBoth(code));
  // The record being modified (LREG) is left out of the duplicate check.
  if (codeIsTaken(*clients_, kind_.dpto, typed, lregOf(s_))) {
    ui::PARE(s_.ui, kCodeExists);
    return false;
  }
  const long lreg = lregOf(s_);
  // The change check runs only while the area still stands on record LREG; codes are compared
  // padded, so "A1" and "A1   " are the same code.
  if (lreg >= 0 && !clients_->eof() && clients_->recno() == static_cast<std::uint32_t>(lreg)) {
    const std::string old = currentCode();
    if (codeKey(typed) != codeKey(old) && hasMovements(old)) {
      ui::PARE(s_.ui, kCodeHasMovements);
      return false;
    }
  }
  return true;
}

bool CounterpartyRegister::hasMovements(const std::string& code) {
  // Tables of its own: the form's movements keep their scope and date range.
  AccountTables t(s_, kind_);
  // When the tables cannot be opened the answer is true, which blocks a change of code.
  if (!t.isOpen()) return true;  // unreadable: assume they are there
  auto hit = t.movements().seek(Value(codeKey(code)));
  // A failed seek also counts as holding movements.
  return !hit || *hit;
}

bool CounterpartyRegister::remove() {
  DeletionGuard g;
  g.master = clients_;
  g.transactions = movi_;
  g.transactionsOrder = "CodiNum";
  g.accumulators = acum_;
  // The code padded to its field, as stored, which is what DeletionGuard expects.
  g.code = codeKey(currentCode());
  return BORRAFICHA(s_, g);
}

// The kind's department chooses the label list ("CLIE"/"PROV").
int CounterpartyRegister::setOrder(std::string_view label) { return COMBO1INDEX(*clients_, kind_.dpto, label); }

const std::vector<std::string>& CounterpartyRegister::searchFields() {
  // Fields and labels are paired by position; search picks the field at the position of the chosen
  // label.
  static const std::vector<std::string> f = {"CODIGO", "EMPRESA", "REPRESENT", "NIT"};
  return f;
}

const std::vector<std::string>& CounterpartyRegister::searchLabels() {
  static const std::vector<std::string> l = {"Código", "Nombre", "Representante", "NIT/CC"};
  return l;
}

bool CounterpartyRegister::search(std::string_view label, std::string_view text) {
  return BUSCA2(*clients_, searchFields(), searchLabels(), label, text);
}

}  // namespace orv::accounts
