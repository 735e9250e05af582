// The accounts' routines that are not screens, registered in the expression
// runtime under their own names so that scripts, print actions and the
// menu can call them, and the accounts' rebuilds of the posting journal
// ("cuenta-cliente", "cuenta-proveedor": the one-code recalculation).
//
//   SUMMOVI(kind)                        -> {entries, keys, debits, credits, balance}
//   ACTFILECLI(kind, code, rows, detail, date) -> voucher number ("" when not posted)
//   GRABAOTRMOVS(kind, code, n, number, appliesTo, emision, vence, detail, value) -> .T./.F.
//   DELPAGADOS(kind, code)               -> documents purged (-1 declined)
//   ACTUSLDCLI(kind, code), ACTUSALDOS(kind), RECALSALDO() -> .T./.F.
//   DATADICCLI([movementsAlias])          -> .T. when the voucher was printed
//   GRABACLI(mode, clientsAlias, accumulatorAlias) -> .T./.F.
//   BORRAFICHA(alias, kind, accumulatorAlias [, transactionsAlias]) -> .T./.F.
//   COMBO1INDEX(alias, label, kind)      -> tag position selected (0 unchanged)
//   BUSCA2(alias, fields, labels, label, text) -> .T. when found
//
// A kind is "CLIE" or "PROV"; a row of ACTFILECLI is {"FC 00001234", amount}.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv::datastore {
struct Session;
}
namespace orv::expr {
class Args;
}

namespace orv::accounts {

struct AccountKind;

// Argument `i` of a routine as an account kind ("CLIE" or "PROV"); any
// other value fails the call with a message naming the routine.
const AccountKind& kindArg(expr::Args& args, std::size_t i);
// Argument `i` of a routine, an array, as texts (other elements give "").
std::vector<std::string> textList(expr::Args& args, std::size_t i);

// Registers the rebuilds of the posting journal only.
void registerAccountRebuilds(datastore::Session& s);
// Registers the rebuilds and every routine above. `s` must outlive them.
void registerAccountsFunctions(datastore::Session& s);

}  // namespace orv::accounts
