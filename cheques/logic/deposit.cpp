// The deposit selection and GENERADEP.
#include "cheques/logic/deposit.h"

#include <algorithm>

#include "accounts/logic/account_posting.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::cheques {

using accounts::codeKey;
using accounts::money;
using accounts::numberKey;
using expr::Number;
using expr::Value;

// Each balance is added as stored, and the sum is rounded once at the end.
Number DepositSelection::total() const {
  Number sum;
  for (const DepositCheque& c : rows_) sum = sum + c.balance;
  return money(sum);
}

bool DepositSelection::contains(const std::string& code, const std::string& number) const {
  // Code and number are compared in their key forms, so differently padded spellings of one cheque
  // match.
  const std::string key = codeKey(code) + numberKey(number);
  for (const DepositCheque& c : rows_)
    if (codeKey(c.code) + numberKey(c.number) == key) return true;
  return false;
}

int DepositSelection::accept(std::vector<DepositCandidate>& candidates) {
  int added = 0;
  for (DepositCandidate& c : candidates) {
    // Cheques already selected are skipped silently. Every mark is cleared, skipped ones included,
    // so accepting the same list twice adds nothing.
    if (c.marked && !contains(c.code, c.number)) {
      rows_.push_back({c.number, c.bank, money(c.balance), c.code});
      ++added;
    }
    c.marked = false;
  }
  return added;
}

bool DepositSelection::remove(int index) {
  // An index outside the rows, negative included, leaves the selection untouched.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
  rows_.erase(rows_.begin() + index);
  return true;
}

Number chequeBalance(tables::WorkArea& movi, const std::string& code, const std::string& number) {
  const std::string key = codeKey(code) + numberKey(number);
  Number sum;
  // Seeks the first movement of code plus number; when there is none, the balance is zero.
  auto hit = movi.seek(Value(key));
  if (!hit || !*hit) return sum;
  // Walks while CODIGO + NUMERO still equals the key, adding only "CH" movements. An origin of 500
  // and a payment of -200 give 300.
  while (!movi.eof() && accounts::textOf(movi, "CODIGO") + accounts::textOf(movi, "NUMERO") == key) {
    if (datastore::trimRight(accounts::textOf(movi, "TIP")) == "CH") sum = sum + accounts::numberOf(movi, "MONTO");
    // A failed skip ends the walk with the sum gathered so far.
    if (!movi.skip(1)) break;
  }
  return money(sum);
}

namespace {

// The cheques of numbers 001 of C1 and 002 of C2 give "001 (C1), 002 (C2)".
std::string numbersOf(const std::vector<DepositCheque>& cheques) {
  std::string out;
  for (const DepositCheque& c : cheques)
    out += (out.empty() ? "" : ", ") + datastore::trimRight(c.number) + " (" + datastore::trimRight(c.code) + ")";
  return out;
}

// The posting; its accumulator locks are released when it returns.
DepositOutcome postDeposit(datastore::Session& s, const ChequeKind& kind, expr::Date date,
                           const std::vector<DepositCheque>& selection) {
  DepositOutcome out;
  datastore::Posting p(s, kind.depositName);
  accounts::AccountPosting posting(s, p, kind.account());
  tables::WorkArea* movi = posting.movements();
  // Without a movements area the outcome is empty: nothing posted and nothing settled.
  if (!movi) return out;
  for (const DepositCheque& c : selection) {
    // Locks are taken in code order: the selection is sorted by code.
    posting.hold(c.code);
    // The balance is read again after the hold, so a change made by another workstation since the
    // selection was built is seen.
    const Number balance = chequeBalance(*movi, c.code, c.number);
    // A zero or negative balance leaves the cheque out as settled.
    if (balance.sign() <= 0) {
      out.settled.push_back(c);
      continue;
    }
    // One "CH" movement of minus the balance, with the deposit date in both date positions and
    // "DEPOSITO" as both vouchers.
    posting.add({c.code, "CH", c.number, date, date, balance.negate(), kDepositDetail, kDepositVoucher,
                 kDepositVoucher, ""});
    out.deposited.push_back({c.number, c.bank, balance, c.code});
    out.total = money(out.total + balance);
  }
  // With nothing outstanding, nothing runs and posted stays false. The settled list is still
  // returned for the message.
  if (out.deposited.empty()) return out;
  tables::Status st = p.run([&] { posting.apply(); });
  // On failure, deposited and total are cleared, so the caller removes only the settled cheques
  // from the file.
  if (!st) {
    s.ui.message("No se pudo registrar el depósito;" + st.toString(), "Error.....", ui::Icon::Stop);
    out.deposited.clear();
    out.total = Number();
    return out;
  }
  out.posted = true;
  posting.reportMissing();
  return out;
}

}  // namespace

DepositOutcome GENERADEP(datastore::Session& s, const ChequeKind& kind, expr::Date date,
                         std::vector<DepositCheque> selection) {
  if (date.isEmpty()) {
    ui::KBBELL(s.ui);
    s.ui.ask("Datos incompletos.;Debe digitar la fecha del depósito.;;"
             "Por favor complete la información y vuelva a intentar.",
             "Atención..... Datos incompletos", {"     &OK     "}, ui::Icon::Stop);
    return {};
  }
  // Both values are put in key form so the sort, the duplicate check and chequeBalance all use the
  // same keys.
  for (DepositCheque& c : selection) {
    c.code = codeKey(c.code);
    c.number = numberKey(c.number);
  }
  // Sorting by code then number gives the code order the locks rely on and makes duplicates
  // adjacent. For example, (C2,5), (C1,7), (C2,5) becomes (C1,7), (C2,5).
  std::sort(selection.begin(), selection.end(),
            [](const DepositCheque& a, const DepositCheque& b) { return a.code + a.number < b.code + b.number; });
  selection.erase(std::unique(selection.begin(), selection.end(),
                              [](const DepositCheque& a, const DepositCheque& b) {
                                return a.code == b.code && a.number == b.number;
                              }),
                  selection.end());
  // A selection that is empty returns an empty outcome without any message.
  if (selection.empty()) return {};
  DepositOutcome out = postDeposit(s, kind, date, selection);
  if (out.posted) s.rt.vars().set("LSIDEPOSITO", Value(true));
  if (!out.settled.empty()) {
    const std::string which = numbersOf(out.settled);
    // After a posting, the message names the cheques left out. With no posting, it also says that
    // no deposit was registered.
    s.ui.message(out.posted ? "Estos cheques ya no tenían saldo por depositar y no se depositaron: " + which + "."
                            : "Los cheques seleccionados ya no tienen saldo por depositar: " + which +
                                  ".;;No se registró ningún depósito.",
                 "Atención.....", ui::Icon::Warning);
  }
  return out;
}

}  // namespace orv::cheques
