// The receipt and payment posting.
#include "accounts/logic/receipts.h"

#include "accounts/logic/account_posting.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "numbering/logic/document_sequences.h"

namespace orv::accounts {

using datastore::trimBoth;

// Builds one credit movement per selected payment row and posts them all under a newly taken
// voucher number. receiptMovement splits DOCUM, stored as TIP + " " + NUMERO, back into its parts
// and negates PAGO. postReceipt takes the number from the kind's sequence inside the same Posting,
// runs every movement as one posting, and on success leaves the number in XNUMERO.
NewMovement receiptMovement(const AccountKind& kind, const std::string& code, const PaymentRow& row,
                            const std::string& detail, expr::Date date, const std::string& voucher) {
  NewMovement m;
  m.codigo = code;
  // The blank at position 2 is skipped: "FC 00001234" gives TIP "FC" and NUMERO "00001234".
  m.tip = std::string(expr::utf8::sub(row.docum, 0, 2));
  m.numero = std::string(expr::utf8::sub(row.docum, 3, 8));
  m.emision = date;
  m.vence = date;
  // Negated, so the receipt lowers the document's balance by the amount paid now.
  m.monto = money(row.pago).negate();
  if (datastore::trimRight(m.tip) == "CH")
    m.detalle = "Consignación del día";
  else
    m.detalle = trimBoth(detail).empty() ? std::string("Pago a la fecha") : detail;
  m.comproba = std::string(kind.voucherPrefix) + voucher;
  m.numChe = m.comproba;
  return m;
}

std::optional<std::string> postReceipt(datastore::Session& s, const AccountKind& kind, const ReceiptRequest& r) {
  // An empty selection posts nothing and takes no number.
  if (r.rows.empty()) return std::nullopt;
  datastore::Posting p(s, isClients(kind) ? "Comprobante de Ingreso" : "Comprobante de Egreso");
  std::optional<std::string> voucher = numbering::takeDocumentNumber(s, p, kind.sequence);
  // If no number can be taken, nothing is posted.
  if (!voucher) return std::nullopt;
  AccountPosting account(s, p, kind);
  for (const PaymentRow& row : r.rows) account.add(receiptMovement(kind, r.code, row, r.detail, r.date, *voucher));
  tables::Status st = p.run([&] { account.apply(); });
  if (!st) {
    s.ui.message("No se pudo registrar el comprobante;" + st.toString(), "Error.....", ui::Icon::Stop);
    return std::nullopt;
  }
  account.reportMissing();
  s.rt.vars().set("XNUMERO", expr::Value(*voucher));
  return voucher;
}

}  // namespace orv::accounts
