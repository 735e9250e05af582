// The purchase routines that are not screens, registered in the expression
// runtime under their own names, so that print actions and scripts call
// them and a purchase invoice can be entered and posted headless:
//
//   INICICMP()             -> .T. a new invoice (opened first when none is: tables, buffer made afresh)
//   BUSCACLAVE()           -> .T. when MCODIGO names a supplier: name, tax id, days, due date
//   ACTUABUFF()            -> .T. the header values into the buffer's lines
//   DESCUENTOC()           -> NDESCNET after a change of MDESC1 ... MDESC3 (lines synchronised, totals)
//   PRODUCTOC()            -> .T. when MNO_PARTE names a product: description, VAT, class, unit, last cost
//   GRABAITEM([modify])    -> .T. the line values saved into the buffer (appended, or replacing its current line)
//   MODIFITEM()            -> .T. the buffer's current line into the line values
//   BORRAACIVCM()          -> .T. the current line's amounts out of its class accumulators
//   ENCERAVAR(), ACCIONBTN2() -> .T. the line values cleared (ACCIONBTN2 also ends a line being edited)
//   GRABACMP()             -> .T. when posted
//
// The routines act on the invoice of the purchase screen while it is open,
// otherwise on an invoice of the script's own, opened by the first of them
// that needs it (its values are publics the script assigns) and kept for
// the session.
//
//   INICICMP()
//   MNUMERO := "A-000123"
//   MCODIGO := "PRV001"
//   BUSCACLAVE()
//   MDESC1 := 10
//   DESCUENTOC()
//   MNO_PARTE := "TOR-10"
//   PRODUCTOC()
//   MCANTIDAD := 3
//   MPRECI_UNI := 12.50
//   GRABAITEM()
//   GRABACMP()
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::purchasing {

class PurchaseInvoice;

// The invoice of the open purchase screen (nullptr when it closes). The
// script's invoice, if any, is dropped when a screen's opens.
void setScreenPurchase(datastore::Session& s, PurchaseInvoice* invoice);
// The screen's invoice, else the script's (opened now when `open`);
// nullptr when there is none or it could not be opened (told).
PurchaseInvoice* currentPurchase(datastore::Session& s, bool open);

// Registers the routines above. `s` must outlive them.
void registerPurchaseFunctions(datastore::Session& s);

}  // namespace orv::purchasing
