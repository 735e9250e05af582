// The accounts' screens in the expression runtime, by their own names:
// LSTTERCEROS(kind), DATOSCLIENTES(mode, kind), INFCARTERA(kind),
// SELFECORTE() -> {date, accepted}, BUSCA1(alias, fields, labels) -> found,
// plus every non-screen routine of the accounts (accounts_functions.h) and
// the accounts' rebuilds of the posting journal.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::accounts {

// REQUIRES: a QApplication exists; `s` outlives it.
void registerAccountsScreens(datastore::Session& s);

}  // namespace orv::accounts
