// The two kinds of post-dated cheque: received from clients ("RECI": the
// client is the drawer, "Girador"; receivables OrvTrCob / OrvAcCob) and
// issued to suppliers ("GIRA": the supplier is the beneficiary,
// "Beneficiario"; payables OrvTrPag / OrvAcPag). Everything the cheque
// screens and postings say differently for the two lives here.
#pragma once

#include <string_view>

#include "accounts/logic/account_kind.h"

namespace orv::cheques {

struct ChequeKind {
  const char* code;              // "RECI" / "GIRA"
  bool received;
  const char* registerTitle;     // "Información de cheques recibidos (por girador)" ...
  const char* seriesTitle;       // "Inclusión de Cheques recibidos" / "Inclusión de Cheques Girados"
  const char* partyLabel;        // "Girador:" / "Beneficiario:"
  const char* partyWord;         // "girador" / "beneficiario" (messages)
  const char* statusHint;        // the hint of "&Estado"
  const char* statusLead;        // "Listado de Cheques girados por  " / "... a  "
  const char* chronologyTitle;   // "Listado de Cheques Postfechados recibidos" / "... girados"
  const char* postingName;       // the journal's name of a series posting
  const char* depositName;       // the journal's name of a deposit posting

  const accounts::AccountKind& account() const {
    return received ? accounts::clientAccounts() : accounts::supplierAccounts();
  }
};

const ChequeKind& receivedCheques();
const ChequeKind& issuedCheques();
// "RECI" or "GIRA" (case and blanks ignored); nullptr for any other text.
const ChequeKind* chequeKindOf(std::string_view code);
// The cheque kind of an account kind: clients "RECI", suppliers "GIRA".
const ChequeKind& chequeKindOf(const accounts::AccountKind& account);

}  // namespace orv::cheques
