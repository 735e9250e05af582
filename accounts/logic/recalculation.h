// Recalculation of running balances and accumulators from the movements:
// one counterparty (ACTUSLDCLI, and the posting journal's rebuild of an
// account), every counterparty of a kind (ACTUSALDOS), both kinds
// (RECALSALDO).
//
// The running balance and the accumulator row of one code depend only on
// that code's movements, so a recalculation gives the same result however
// often it runs. Each code is recalculated while its accumulator row is
// locked: postings lock that row too, so a posting for the code never runs
// in the middle of its recalculation.
#pragma once

#include <string>
#include <vector>

#include "accounts/logic/account_kind.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::ui {
class Progress;
}

namespace orv::accounts {

class AccountTables;

struct RecalcOutcome {
  tables::Status status;
  std::vector<std::string> missingAccumulators;  // codes with movements but no accumulator row
};

// One code over tables already open; `step` counts the movements walked
// (for the progress of the caller). The movement area is left after the
// code's last movement.
RecalcOutcome recalculateCode(datastore::Session& s, AccountTables& t, const std::string& code,
                              ui::Progress* meter = nullptr, long* step = nullptr);

// One code with tables of its own, committed; no messages. The posting
// journal's rebuild of the kind's accounts.
tables::Status rebuildAccount(datastore::Session& s, const AccountKind& kind, const std::string& code);

// Every code of the kind: the codes of the movements, then the accumulator
// rows without movements (set to zero). Progress total: accumulator rows
// plus movements.
RecalcOutcome recalculateAll(datastore::Session& s, const AccountKind& kind, ui::Progress* meter = nullptr);

// ACTUSLDCLI(kind, code) and ACTUSALDOS(kind): the window "Procesando datos "
// + "Deudores"/"Acreedores" with "Procesando información. Por favor espere"
// and a progress bar, then "datos inconsistentes" for every code without an
// accumulator row. False when the tables could not be opened or written.
bool ACTUSLDCLI(datastore::Session& s, const AccountKind& kind, const std::string& code);
bool ACTUSALDOS(datastore::Session& s, const AccountKind& kind);
// RECALSALDO(): clients, then suppliers.
bool RECALSALDO(datastore::Session& s);

inline constexpr const char* kInconsistent = "datos inconsistentes";
// The message of a missing accumulator row.
void reportInconsistent(datastore::Session& s);

}  // namespace orv::accounts
