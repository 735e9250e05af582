// The received and issued cheque kinds.
#include "cheques/logic/cheque_kind.h"

#include "datastore/logic/text_util.h"

namespace orv::cheques {

// The kind is a function-local static built on first call, so the returned reference and the
// addresses chequeKindOf hands out stay valid; `received` true makes account() give client
// accounts.
const ChequeKind& receivedCheques() {
  static const ChequeKind k{"RECI",
                            true,
                            "Información de cheques recibidos (por girador)",
                            "Inclusión de Cheques recibidos",
                            "Girador:",
                            "girador",
                            "Detalle de Cheques recibidos (por girador)",
                            "Listado de Cheques girados por  ",
                            "Listado de Cheques Postfechados recibidos",
                            "Serie de cheques recibidos",
                            "Depósito de cheques recibidos"};
  return k;
}

// `received` false makes account() give supplier accounts.
const ChequeKind& issuedCheques() {
  static const ChequeKind k{"GIRA",
                            false,
                            "Información de cheques girados (por beneficiario)",
                            "Inclusión de Cheques Girados",
                            "Beneficiario:",
                            "beneficiario",
                            "Detalle de Cheques girados (por beneficiario)",
                            "Listado de Cheques girados a  ",
                            "Listado de Cheques Postfechados girados",
                            "Serie de cheques girados",
                            "Depósito de cheques girados"};
  return k;
}

const ChequeKind* chequeKindOf(std::string_view code) {
  // " reci " is trimmed and upper-cased to "RECI" before comparing.
  const std::string c = datastore::upperAscii(datastore::trimBoth(code));
  if (c == "RECI") return &receivedCheques();
  if (c == "GIRA") return &issuedCheques();
  return nullptr;
}

const ChequeKind& chequeKindOf(const accounts::AccountKind& account) {
  // Any account kind that is not clients maps to issued cheques.
  return accounts::isClients(account) ? receivedCheques() : issuedCheques();
}

}  // namespace orv::cheques
