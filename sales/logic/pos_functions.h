// The point-of-sale routines that are not screens, registered in the
// expression runtime under their own names, so that print actions and
// scripts call them and a counter sale can be rung up and posted headless:
//
//   INICIVTAPOS()             -> .T. a new sale (the counter opened first when none is)
//   CAJEROPOS()               -> .T. when MCODIGO names a cashier (the name into MEMPRESA)
//   PRODUCTOPOS()             -> .T. when MNO_PARTE names a product or barcode (MPRECI_IVA from LPOSPRECI)
//   GRABAITEMPOS([modify])    -> .T. the line saved into the buffer
//   MODIITEMPOS()             -> .T. the buffer's current line into the line values
//   ENCERAVARPOS(), ACCBTN3V() -> .T. the line values cleared (ACCBTN3V also ends a line being edited)
//   REFREGETPOS()             -> {stock of warehouses 1 ... 9, 0} of the line's product
//   SELECEMIS(medium)         -> {issuers} offered for "CH" (banks) or "TC" (cards); {} for cash
//   ACTBUFFFRPG(medium, issuer, number, amount) -> .T. a payment row added
//   EDIBUFFFRPG(recno)        -> {medium, issuer, number, amount} of the row taken back, or NIL
//   GRABACAMBIO(change)       -> .T. the change row
//   PAGOSPOS()                -> {paid, balance, change}
//   FINVTAPOS(action)         -> .T. when the counter may close: 1 register and print,
//                                2 register, 3 resume, 4 abandon
//   GRABAVTAPOS([print])      -> .T. when posted (print: the receipt after the posting)
//   REIMPPOS()                -> .T. the receipt of the last sale printed again
//   ABRECAJA()                -> .T. when the drawer script ran (Ctrl+F12)
//
// The routines act on the counter of the point-of-sale screen while it is
// open, otherwise on a counter of the script's own (its values are
// publics), opened by the first routine that needs it.
//
// ABRECAJA runs "Abrecaja.kb" only for a user whose rights allow the point
// of sale (the rights entry of "Punto de Venta"); every opening, or refusal,
// is written to the program's log with the user, the terminal and the time.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

class PosSale;

inline constexpr const char* kDrawerScript = "Abrecaja.kb";

void setScreenPos(datastore::Session& s, PosSale* pos);
PosSale* currentPos(datastore::Session& s, bool open);

// ABRECAJA: true when the drawer script ran.
bool ABRECAJA(datastore::Session& s);

void registerPosFunctions(datastore::Session& s);

}  // namespace orv::sales
