// The sales routines that are not screens, registered in the expression
// runtime under their own names, so that print actions and scripts call
// them and an invoice can be entered and posted headless:
//
//   INICIVTA()             -> .T. a new invoice (opened first when none is: tables, buffer made afresh)
//   CLIENTEV()             -> .T. when MCODIGO names a client: name, tax id, days, price list, due date
//   ACTUABUFFV()           -> .T. the header values into the buffer's lines
//   PRODUCTOV()            -> .T. when MNO_PARTE names a product: description, VAT, unit, price, stock
//   CHECSTKBOD()           -> .T. (warns "Venta mayor que el disponible")
//   GRABAITEMV([modify])   -> .T. the line values saved into the buffer (appended, or replacing its current line)
//   MODIFITEMV()           -> .T. the buffer's current line into the line values
//   BORRAACIVAS()          -> .T. the current line's amounts out of its class accumulators
//   ENCERAVARV(), ACCBTN2V() -> .T. the line values cleared (ACCBTN2V also ends a line being edited)
//   REFRESGETV()           -> {stock of warehouses 1 ... 9, 0} of the line's product
//   CHECKNUMFAC()          -> .F. when MNUMERO is already in the sales headers (the initial number put back)
//   GRABAVTA([print])      -> .T. when posted (print: action "13001" after the posting)
//
// The routines act on the invoice of the sales screen while it is open,
// otherwise on an invoice of the script's own, opened by the first of them
// that needs it (its values are publics the script assigns) and kept for
// the session.
//
//   INICIVTA()
//   MCODIGO := "CLI001"
//   CLIENTEV()
//   MNO_PARTE := "TOR-10"
//   PRODUCTOV()
//   MCANTIDAD := 3
//   GRABAITEMV()
//   GRABAVTA()
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

class SalesInvoice;

// The invoice of the open sales screen (nullptr when it closes). The
// script's invoice, if any, is dropped when a screen's opens.
void setScreenInvoice(datastore::Session& s, SalesInvoice* invoice);
// The screen's invoice, else the script's (opened now when `open`);
// nullptr when there is none or it could not be opened (told).
SalesInvoice* currentInvoice(datastore::Session& s, bool open);

// Registers the routines above. `s` must outlive them.
void registerSalesFunctions(datastore::Session& s);

}  // namespace orv::sales
