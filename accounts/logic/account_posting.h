// The account side of every posting: how sales, purchases, cheques and the
// accounts' own receipts and notes add movements to OrvTrCob / OrvTrPag and
// move the accumulator rows, as steps of the poster's posting journal.
//
//   datastore::Posting p(s, "Factura de venta");
//   auto number = numbering::takeDocumentNumber(s, p, "FV");
//   if (!number) return;
//   accounts::AccountPosting account(s, p, accounts::clientAccounts());
//   account.add({client, "FC", *number, date, due, total, "Venta FC " + *number, "FC" + *number});
//   p.append(...the invoice header and lines...);
//   tables::Status st = p.run([&] { ...stock updates...; account.apply(); });
//   account.reportMissing();        // "datos inconsistentes", after the posting
//
// add() appends the movement through the journal, its SLD_ACUM being the
// SLD_ACUM of the code's last movement in "CodiNum" order (0 when none)
// plus its MONTO, and locks the code's accumulator row (waiting as long as
// it takes) until the AccountPosting goes: postings, recalculations and
// purges of one counterparty thus never interleave. The movement's
// accumulator kind ("cuenta-cliente" / "cuenta-proveedor") and code are
// touched, so a posting completed by the journal recovery rebuilds them.
//
// apply(), inside Posting::run: rewrites the running balances of the code
// from the lowest document number added to its last movement (a document
// numbered below the last one, a receipt of an old invoice, keeps every
// SLD_ACUM after it right), then adds the movements to DEBITO or CREDITO
// as the kind says and sets SALDO := DEBITO - CREDITO. A code without an
// accumulator row keeps its movement; reportMissing() then shows
// "datos inconsistentes" once per such code.
//
// Lock order: a posting takes its sequence numbers first, then the
// accumulator rows (add() in the order of the calls; callers with several
// codes add them in code order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/account_tables.h"

namespace orv::datastore {
struct Session;
class Posting;
}  // namespace orv::datastore

namespace orv::accounts {

struct NewMovement {
  std::string codigo;
  std::string tip;
  std::string numero;
  expr::Date emision;
  expr::Date vence;
  expr::Number monto;  // signed: + raises the open balance, - lowers it
  std::string detalle;
  std::string comproba;
  std::string numChe;
  std::string banco;
};

class AccountPosting {
 public:
  // Opens the kind's tables of its own (told to the user when they cannot
  // be opened; the posting is then refused at run()).
  AccountPosting(datastore::Session& s, datastore::Posting& p, const AccountKind& kind);
  ~AccountPosting();
  AccountPosting(const AccountPosting&) = delete;
  AccountPosting& operator=(const AccountPosting&) = delete;

  bool isOpen() const { return tables_.isOpen(); }
  const AccountKind& kind() const { return tables_.kind(); }

  void add(const NewMovement& m);
  // A movement of an earlier posting taken back (a corrected document
  // posted again): record `recno` of the kind's movements is deleted by
  // this posting, its amount leaves DEBITO / CREDITO, and the running
  // balances of its code are rewritten from its number on. Locks the code's
  // accumulator row as add() does. False when the record is no longer in
  // the books (deleted meanwhile).
  bool takeBack(std::uint32_t recno);
  // Locks the code's accumulator row now, as the code's first add() would:
  // what the caller reads of the code's movements afterwards (numbers in
  // use, a document's balance) stays true until the posting has run.
  void hold(const std::string& code);
  // The movements this posting reads, in order "CodiNum"; nullptr when the
  // tables could not be opened. Callers may move it (add() and apply() seek).
  tables::WorkArea* movements() { return tables_.isOpen() ? &tables_.movements() : nullptr; }
  // Inside Posting::run. Throws std::runtime_error when a table write fails
  // (the journal then completes the posting).
  void apply();
  // After the posting ran: "datos inconsistentes" per code without an
  // accumulator row. Returns how many there were.
  int reportMissing();
  const std::vector<std::string>& missingAccumulators() const { return missing_; }

 private:
  struct CodeState {
    std::string code;
    std::uint32_t accumulator = 0;  // record number, 0 when missing
    expr::Number balance;           // SLD_ACUM of the code's last movement so far
    std::string lowestNumber;
    DebitCredit sums;
  };
  CodeState& stateOf(const std::string& code);

  datastore::Session& s_;
  datastore::Posting& p_;
  AccountTables tables_;
  std::vector<CodeState> codes_;
  std::vector<std::string> missing_;
  bool reported_ = false;
};

}  // namespace orv::accounts
