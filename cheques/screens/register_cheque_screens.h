// The cheques' screens in the expression runtime, by their own names:
// LSTCHEQUES(kind), NUEVOSCHEQ(kind [, firstCode, lastCode]) -> .T. when a
// series was registered, ESTADCHEQ(kind), LSTCHECRONO(kind), and, over the
// register or chronology screen open at the time, BUSCA3(),
// RANGFECCHE(), FILTRADEP() and CHEQ_DEP(first, last); plus every
// non-screen routine of the cheques (cheque_functions.h). A kind is "RECI"
// or "GIRA".
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::cheques {

// REQUIRES: a QApplication exists; `s` outlives it.
void registerChequeScreens(datastore::Session& s);

}  // namespace orv::cheques
