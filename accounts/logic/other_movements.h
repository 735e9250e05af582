// Other movements of an account (GRABAOTRMOVS): a debit note, a credit
// note or an extra invoice, applied to an open document or starting a new
// document of its own.
#pragma once

#include <string>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/open_documents.h"

namespace orv::datastore {
struct Session;
}

namespace orv::accounts {

enum class OtherKind { DebitNote = 1, CreditNote = 2, ExtraInvoice = 3 };

struct OtherMovement {
  OtherKind kind = OtherKind::DebitNote;
  std::string noteNumber;  // the note's own number (8 characters)
  std::string appliesTo;   // TIP+NUMERO of an open document, or a new document's number
  std::string emision;     // typed "DD-MM-YYYY"
  std::string vence;
  std::string detail;      // "" gives "Registro a la fecha"
  expr::Number value;      // positive
};

// "ND", "NC", or the kind's invoice type ("FC" clients, "CC" suppliers).
std::string otherKindCode(const AccountKind& kind, OtherKind other);

inline constexpr const char* kIncompleteText =
    "Datos incompletos:;Campos [Doc. Número], [Fecha emisión], [Fecha Vencim.], [Valor];"
    "y [Aplicable a] deben contener datos.;;Por favor complete la información y vuelva a intentar.";
inline constexpr const char* kIncompleteTitle = "Atención..... Datos incompletos";

// Posts the movement for counterparty `code` against the open documents of
// `summary`. Incomplete data (an empty number, a date that is not a date, a
// zero value, an empty applies-to code) beeps and shows the "Datos
// incompletos" message, and nothing is posted. True when posted.
bool GRABAOTRMOVS(datastore::Session& s, const AccountKind& kind, const std::string& code,
                  const OtherMovement& m, const AccountSummary& summary);

}  // namespace orv::accounts
