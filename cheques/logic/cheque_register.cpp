// LSTCHEQUES's model.
#include "cheques/logic/cheque_register.h"

#include "accounts/logic/account_kind.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/list_helpers.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::cheques {

using expr::Value;
using tables::WorkArea;

std::unique_ptr<ChequeRegister> ChequeRegister::open(datastore::Session& s, const ChequeKind& kind) {
  auto t = ChequeTables::open(s, kind, ChequeFileLayout::Register);
  // When the tables cannot be opened, the caller gets nullptr with no further detail.
  if (!t) return nullptr;
  return std::unique_ptr<ChequeRegister>(new ChequeRegister(std::move(t)));
}

ChequeRegister::~ChequeRegister() = default;

std::string ChequeRegister::currentCode() {
  WorkArea& a = summary();
  // At eof there is no current counterparty: empty code, and currentTotal gives zero.
  return a.eof() ? std::string() : accounts::textOf(a, "CODIGO");
}

expr::Number ChequeRegister::currentTotal() {
  WorkArea& a = summary();
  return a.eof() ? expr::Number() : accounts::numberOf(a, "MONTO");
}

PartyData ChequeRegister::currentParty() { return tables_->party(currentCode()); }

void ChequeRegister::loadBuffers() { tables_->loadBuffers(currentCode()); }

// The file is updated and committed, and an error is only logged. The area is then moved to the
// counterparty's row, or to the top when that row was deleted at zero or the seek failed.
void ChequeRegister::seriesRegistered(const std::string& code, const expr::Number& total) {
  ChequeFile& f = tables_->file();
  tables::Status st = f.addToCounterparty(code, total);
  if (st) st = f.area().commit();
  if (!st) session().log.error("archivo de cheques", st.toString());
  auto hit = f.area().seek(Value(accounts::codeKey(code)));
  if (!hit || !*hit) f.area().goTop();
}

const std::vector<std::string>& ChequeRegister::searchFields() { return accounts::CounterpartyRegister::searchFields(); }

const std::vector<std::string>& ChequeRegister::searchLabels() { return accounts::CounterpartyRegister::searchLabels(); }

bool ChequeRegister::search(std::string_view label, std::string_view text) {
  return BUSCA3A(tables_->counterparties(), summary(), label, text);
}

ChequeStatus ChequeRegister::status() {
  const std::string code = currentCode();
  // A blank code gives an empty status; otherwise movements are scoped to the code, read, unscoped
  // and left at the top rather than where they were.
  if (datastore::trimBoth(code).empty()) return {};
  WorkArea& movi = tables_->movements();
  movi.setScope(Value(accounts::codeKey(code)), Value(accounts::codeKey(code)));
  std::vector<accounts::Movement> shown = accounts::readShownMovements(movi);
  movi.clearScope();
  movi.goTop();
  return SUMCHEQ(shown);
}

std::string ChequeRegister::statusTitle() {
  const std::string code = currentCode();
  return cheques::statusTitle(kind(), tables_->partyName(code), code);
}

namespace {

// At eof, goBottom then skip(1) returns to eof; if goBottom fails the area is left as it is.
void restore(WorkArea& a, std::uint32_t recno, bool atEnd) {
  if (!atEnd) {
    a.goTo(recno);
  } else if (a.goBottom()) {
    a.skip(1);
  }
}

}  // namespace

// Searches clients from the top; on a miss clients is restored. On a hit the summary is sought by
// that client's code, and when the client has no summary row the summary is restored while clients
// stays on the found record. True only when the summary moved.
bool BUSCA3A(WorkArea& clients, WorkArea& summary, std::string_view label, std::string_view text) {
  const std::uint32_t recno = clients.recno();
  const bool atEnd = clients.eof();
  clients.goTop();
  if (!accounts::BUSCA2(clients, ChequeRegister::searchFields(), ChequeRegister::searchLabels(), label, text)) {
    restore(clients, recno, atEnd);
    return false;
  }
  const std::uint32_t was = summary.recno();
  const bool sumAtEnd = summary.eof();
  auto hit = summary.seek(Value(accounts::codeKey(accounts::textOf(clients, "CODIGO"))));
  if (hit && *hit) return true;
  restore(summary, was, sumAtEnd);
  return false;
}

int COMBO3INDEX(WorkArea& summary, std::string_view label) {
  // Only the label "Código" is handled: order 1 is set and the previous record selected again,
  // returning 1; any other label or a failed setOrder returns 0.
  if (datastore::trimBoth(label) != "Código") return 0;
  const std::uint32_t recno = summary.recno();
  const bool atEnd = summary.eof();
  if (!summary.setOrder(1)) return 0;
  if (!atEnd) summary.goTo(recno);
  return 1;
}

// The single label matches the one order COMBO3INDEX accepts.
std::vector<std::string> registerOrderLabels() { return {"Código"}; }

}  // namespace orv::cheques
