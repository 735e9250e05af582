// Receipts of clients and payments to suppliers: one voucher paying one or
// more open documents of a counterparty (the posting behind ACTFILECLI).
//
// The voucher number is taken from the sequence "CI" (clients) or "CE"
// (suppliers) at the start of the posting, under the sequence row's lock,
// inside the posting journal, and the sequence is advanced by the same
// posting: two workstations posting at the same moment never print the same
// voucher number, and a posting that dies is completed with its number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/account_posting.h"
#include "accounts/logic/payment_selection.h"

namespace orv::datastore {
struct Session;
}

namespace orv::accounts {

struct ReceiptRequest {
  std::string code;                 // the counterparty
  std::vector<PaymentRow> rows;     // DOCUM "FC 00001234", PAGO the amount paid
  std::string detail;               // "" gives "Pago a la fecha"
  expr::Date date;                  // payment date: EMISION and VENCE
};

// Posts one movement per row (MONTO := -PAGO, COMPROBA and NUM_CHE :=
// "IN "/"EG " + voucher number, DETALLE "Consignación del día" for a
// cheque, else the detail) and the accumulator, all as one posting.
// Returns the voucher number (also left in XNUMERO); nullopt when nothing
// was posted (no rows, no sequence, the posting refused: told to the user).
std::optional<std::string> postReceipt(datastore::Session& s, const AccountKind& kind, const ReceiptRequest& r);

// The movement of one selection row, without the voucher.
NewMovement receiptMovement(const AccountKind& kind, const std::string& code, const PaymentRow& row,
                            const std::string& detail, expr::Date date, const std::string& voucher);

}  // namespace orv::accounts
