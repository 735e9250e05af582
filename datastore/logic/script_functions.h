// The data store's routines in the expression language, under their own
// names and with their arguments and results, so that print actions and
// scripts can call them: PUBLIBASES, NOMBBASES, CREARDBF, CREA_FIC,
// IGUALEST, INIBASES, PACKBASES, INDEXBASES, PACA, INDEXA, AUTOMANTEN,
// ABRIR, USADA, GETNEWALIAS, NAME, QUITAR_CAM, QUITAR_EXT, REC_LOCK,
// PROTEGER, DESPROTEGER, SEMLOCK, SEMUNLOCK, SEMCHECK, VERIFUSUA, GNEXIT,
// INIC_VAR, IGUAL_VAR, REPL_VAR, LIB_VAR, AREG, CHKDUP, DUPLICA, DECIS,
// PARE, KBBELL, MSGMETER. (ESTATICA, PUBLICA, DIV_ZERO, EVALUA and CICLO
// belong to the language's standard library.)
//
// A failure the routine reports as a status (a structure that cannot be
// read, a table that cannot be created) is raised as a run-time error of
// the script, as the system's own routines do. The Session must outlive the
// runtime's use of these functions.
#pragma once

namespace orv::datastore {

struct Session;

void registerDatastoreFunctions(Session& s);

}  // namespace orv::datastore

namespace orv::datastore::detail {
// The two halves of the registration (script_functions_*.cpp).
void registerTableFunctions(Session& s);
void registerRecordFunctions(Session& s);
}  // namespace orv::datastore::detail
