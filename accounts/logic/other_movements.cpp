// GRABAOTRMOVS: debit notes, credit notes and extra invoices.
#include "accounts/logic/other_movements.h"

#include "accounts/logic/account_posting.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "ui/ui.h"

namespace orv::accounts {

using datastore::trimBoth;

// Turns a typed debit note, credit note or extra invoice into one account movement and posts it.
// GRABAOTRMOVS checks the typed fields through complete, takes TIP and NUMERO from the open
// document that the applies-to code matches or else starts a new document under the note's own
// code, and sets the sign of the amount. It then runs that single movement through an
// AccountPosting inside a Posting. The note's code and number become both COMPROBA and NUM_CHE,
// and missing accumulators are reported only after a successful posting.
std::string otherKindCode(const AccountKind& kind, OtherKind other) {
  switch (other) {
    case OtherKind::DebitNote: return "ND";
    case OtherKind::CreditNote: return "NC";
    case OtherKind::ExtraInvoice: return kind.invoiceType;
  }
  // Reached only when `other` holds a value outside the enum; such a value falls back to "ND".
  return "ND";
}

namespace {

// Both dates are written to the out-parameters even when the check fails; the caller uses them
// only on success. The value is tested after money(), so a zero amount is refused.
bool complete(const OtherMovement& m, expr::Date& emision, expr::Date& vence) {
  emision = expr::Date::ctod(m.emision);
  vence = expr::Date::ctod(m.vence);
  return !emision.isEmpty() && !vence.isEmpty() && !money(m.value).isZero() && !trimBoth(m.appliesTo).empty() &&
         !trimBoth(m.noteNumber).empty();
}

}  // namespace

bool GRABAOTRMOVS(datastore::Session& s, const AccountKind& kind, const std::string& code, const OtherMovement& m,
                  const AccountSummary& summary) {
  expr::Date emision, vence;
  if (!complete(m, emision, vence)) {
    ui::KBBELL(s.ui);
    s.ui.ask(kIncompleteText, kIncompleteTitle, {"     &OK     "}, ui::Icon::Stop);
    return false;
  }
  const std::string kindCode = otherKindCode(kind, m.kind);
  NewMovement mv;
  mv.codigo = code;
  // A match makes the note join that document's run, so its MONTO adds to that document's balance;
  // otherwise the trimmed, uppercased applies-to text starts a new document of the note's kind.
  if (const OpenDocument* doc = findOpenDocument(summary, m.appliesTo)) {
    mv.tip = doc->tip;
    mv.numero = doc->numero;
  } else {
    mv.tip = kindCode;
    mv.numero = datastore::upperAscii(trimBoth(m.appliesTo));
  }
  mv.emision = emision;
  mv.vence = vence;
  // The sign comes from the kind, not from the typed value: a typed -50 on a debit note posts 50,
  // and on a credit note it posts -50.
  const expr::Number value = money(m.value).abs();
  mv.monto = m.kind == OtherKind::CreditNote ? value.negate() : value;
  mv.detalle = trimBoth(m.detail).empty() ? std::string("Registro a la fecha") : m.detail;
  mv.comproba = kindCode + datastore::upperAscii(trimBoth(m.noteNumber));
  mv.numChe = mv.comproba;

  datastore::Posting p(s, "Otros movimientos");
  AccountPosting account(s, p, kind);
  account.add(mv);
  tables::Status st = p.run([&] { account.apply(); });
  if (!st) {
    s.ui.message("No se pudo registrar el movimiento;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  account.reportMissing();
  return true;
}

}  // namespace orv::accounts
