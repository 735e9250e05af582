// The open-document list of an account (SUMMOVI): the documents among the
// movements shown whose movements do not sum to zero, with their value,
// dates and balance, and the three running totals of the statement.
//
// A document is the run of movements of one counterparty with the same
// NUMERO (consecutive in "CodiNum" order). Its originating movement gives
// its value and dates: for clients a movement "FC" or "CH" whose COMPROBA
// is TIP+NUMERO, for suppliers "CC" or "CH" the same way, for either kind
// any "ND" or "NC". A document without one takes the value and dates of its
// first movement.
#pragma once

#include <string>
#include <vector>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/movement.h"

namespace orv::accounts {

struct OpenDocument {
  std::string tip;     // of the document's last movement
  std::string numero;  // as stored
  std::string label;   // TIP + " " + NUMERO ("FC 00001234")
  std::string key;     // TIP + NUMERO without the blank ("FC00001234")
  expr::Date emision;
  expr::Date vence;
  expr::Number value;       // the originating movement's MONTO
  expr::Number balance;     // the sum of the document's movements
  expr::Number cumulative;  // running sum of the balances of the documents so far
  std::string numChe;       // of the document's last movement
};

struct AccountSummary {
  std::vector<OpenDocument> open;
  expr::Number debits;       // sum of the positive MONTO
  expr::Number credits;      // sum of the negative MONTO (negative)
  expr::Number lastBalance;  // SLD_ACUM of the last movement shown
  expr::Number valuesTotal;  // sum of the open documents' values
  long movements = 0;
};

bool isOriginating(const AccountKind& kind, const Movement& m);

// SUMMOVI over the movements shown, in "CodiNum" order.
AccountSummary SUMMOVI(const AccountKind& kind, const std::vector<Movement>& shown);

// The open document whose key (TIP+NUMERO, blanks and case ignored) is
// `code`; nullptr when none.
const OpenDocument* findOpenDocument(const AccountSummary& summary, std::string_view code);

}  // namespace orv::accounts
