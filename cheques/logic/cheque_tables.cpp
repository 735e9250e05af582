// Opening and closing a cheque screen's tables.
#include "cheques/logic/cheque_tables.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/field_buffers.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::cheques {

using expr::Value;
using tables::Status;
using tables::WorkArea;

// Opens a table under a fresh alias built from the prefix, with file and index paths read from the
// named path variables. Returns nullptr when ABRIR fails, otherwise the area found under that
// alias.
WorkArea* ChequeTables::openTable(const char* var, const char* indexVar, const char* prefix) {
  const std::string alias = datastore::GETNEWALIAS(s_, prefix);
  if (!datastore::ABRIR(s_, alias, accounts::pathVariable(s_, var), "S", {accounts::pathVariable(s_, indexVar)}))
    return nullptr;
  return s_.ws.find(alias);
}

std::unique_ptr<ChequeTables> ChequeTables::open(datastore::Session& s, const ChequeKind& kind,
                                                 ChequeFileLayout layout) {
  const accounts::AccountKind& account = kind.account();
  std::unique_ptr<ChequeTables> t(new ChequeTables(s, kind));
  // The scope is pushed and scoped_ set before anything opens. Because of that, destroying t on
  // any early nullptr return still pops it.
  s.rt.vars().pushScope();
  t->scoped_ = true;
  t->movi_ = t->openTable(account.movementVar, account.movementIndexVar, "Movi");
  // Each table opens only if the previous one did, so a failure leaves the later pointers null.
  // The destructor skips null areas and closes only what opened.
  if (t->movi_) t->acum_ = t->openTable(account.accumulatorVar, account.accumulatorIndexVar, "Acum");
  if (t->acum_) t->clients_ = t->openTable("ORVCLNT", "ORVCLNTX", kind.received ? "Clie" : "Prov");
  if (!t->clients_) return nullptr;
  Status st = t->movi_->setOrder("CodiNum");
  if (st) st = t->acum_->setOrder(account.accumulatorTag);
  if (st) st = t->clients_->setOrder("Codigo");
  // Only counterparties of the kind's DPTO are visible. A dpto of X gives the filter DPTO = "X".
  if (st) st = t->clients_->setFilter("DPTO = \"" + std::string(account.dpto) + "\"");
  if (st) st = t->clients_->goTop();
  if (st) {
    tables::Result<std::unique_ptr<ChequeFile>> file = Status::ioError("archivo de cheques no construido");
    // The cheque file is built inside the progress window. If the callback never runs, the
    // placeholder error is what gets reported.
    s.ui.runWithProgress("Procesando información. Por favor espere", kind.registerTitle,
                         [&](ui::Progress& meter) { file = ChequeFile::build(s, *t->movi_, layout, &meter); });
    st = file.status();
    if (st) t->file_ = std::move(*file);
  }
  if (!st) {
    s.ui.message(st.toString(), "Error.....", ui::Icon::Stop);
    return nullptr;
  }
  // These private values live in the scope pushed above and disappear when the destructor pops it.
  auto& vars = s.rt.vars();
  vars.declarePrivate("CFUNCION", Value(account.function));
  vars.declarePrivate(account.aliasVar, Value(std::string(t->clients_->alias())));
  vars.declarePrivate("CALIMOVI", Value(std::string(t->movi_->alias())));
  vars.declarePrivate("CALIACUM", Value(std::string(t->acum_->alias())));
  vars.declarePrivate("CALICHEQ", Value(std::string(t->file_->area().alias())));
  vars.declarePrivate("CTIPOCHEQ", Value(kind.code));
  {
    // The field buffers are filled from the first visible counterparty, or blanked when the filter
    // leaves none. AreaKeeper restores the previously selected area when the block ends.
    datastore::AreaKeeper keep(s.ws);
    s.ws.select(t->clients_->number());
    s.rt.vars().set("_ME", Value());
    if (t->clients_->eof())
      datastore::INIC_VAR(s);
    else
      datastore::IGUAL_VAR(s);
  }
  return t;
}

ChequeTables::~ChequeTables() {
  // The cheque file is released first. Then counterparties, accumulators and movements are
  // committed and closed in that order. LIB_VAR runs only when the counterparties table had
  // opened.
  file_.reset();
  for (WorkArea* a : {clients_, acum_, movi_}) {
    if (!a) continue;
    a->commit();
    s_.ws.close(a->number());
  }
  if (clients_) datastore::LIB_VAR(s_);
  if (scoped_) s_.rt.vars().popScope();
}

PartyData ChequeTables::party(const std::string& code) {
  PartyData p;
  p.code = datastore::trimRight(code);
  // A blank code returns at once, with found false and the trimmed code, without moving the area.
  if (datastore::trimBoth(code).empty()) return p;
  WorkArea& c = *clients_;
  // The seek moves the record pointer, so the position is remembered and put back; the caller's
  // browse stays where it was.
  const std::uint32_t recno = c.recno();
  const bool atEnd = c.eof();
  auto hit = c.seek(Value(accounts::codeKey(code)));
  if (hit && *hit) {
    p.found = true;
    p.name = datastore::trimRight(accounts::textOf(c, "EMPRESA"));
    p.nit = datastore::trimRight(accounts::textOf(c, "NIT"));
    p.represent = datastore::trimRight(accounts::textOf(c, "REPRESENT"));
    p.contact = datastore::trimRight(accounts::textOf(c, "CONTACTO1"));
    p.address = datastore::trimRight(accounts::textOf(c, "DIRECCION"));
    p.phones = datastore::trimRight(accounts::textOf(c, "TELEFONOS"));
    p.city = datastore::trimRight(accounts::textOf(c, "CIUDAD"));
  }
  if (atEnd) {
    // Past the end there is no record number to return to, so the area goes to its last record and
    // skips one.
    if (c.goBottom()) c.skip(1);
  } else {
    c.goTo(recno);
  }
  return p;
}

std::string ChequeTables::partyName(const std::string& code) { return party(code).name; }

void ChequeTables::loadBuffers(const std::string& code) {
  WorkArea& c = *clients_;
  datastore::AreaKeeper keep(s_.ws);
  s_.ws.select(c.number());
  s_.rt.vars().set("_ME", Value());
  // A blank code is not sought: it counts as not found, so the buffers are blanked.
  auto hit = datastore::trimBoth(code).empty() ? tables::Result<bool>(false) : c.seek(Value(accounts::codeKey(code)));
  if (hit && *hit)
    datastore::IGUAL_VAR(s_);
  else
    datastore::INIC_VAR(s_);
}

}  // namespace orv::cheques
