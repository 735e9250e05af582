// Purge of fully paid documents (DELPAGADOS): after two confirmations,
// every document of the counterparty whose movements sum to zero (rounded
// to two decimals) is deleted with all its movements, as one posting.
// Accumulators and running balances are left as they are: the deleted
// movements net to zero, so SALDO and the remaining SLD_ACUM stay right,
// while DEBITO and CREDITO keep the purged amounts until a recalculation.
// The counterparty's accumulator row is locked while the purge runs, so no
// posting for it can add to a document being deleted.
#pragma once

#include <string>

#include "accounts/logic/account_kind.h"

namespace orv::datastore {
struct Session;
}

namespace orv::accounts {

inline constexpr const char* kPurgeQuestion1 =
    "Esta opción eliminará definitivamente el histórico de los documentos ya cancelados.;;Seguro desea proceder ?";
inline constexpr const char* kPurgeQuestion2 =
    "Proceda sólo si está seguro.;Esta opción eliminará definitivamente el histórico de los documentos ya "
    "cancelados;y afectará inclusive su Información para Flujo de Caja.;;Seguro desea proceder ?";

// The number of documents purged; -1 when the user declined or the purge
// failed (told to the user).
int DELPAGADOS(datastore::Session& s, const AccountKind& kind, const std::string& code);

// The purge without its questions.
int purgePaidDocuments(datastore::Session& s, const AccountKind& kind, const std::string& code);

}  // namespace orv::accounts
