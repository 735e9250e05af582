// The routines of the inventory documents that are not screens, registered
// in the expression runtime under their own names, so that print actions
// and scripts call them and a document can be entered and posted headless:
//
//   entries and exits      transfers        adjustments
//   INIOTRINV([kind])      INIOTRINV4()     INIOTRINV5()    -> .T. a new document (opened when none is;
//                                                              kind "ENTRA" or "SALE", default the open one's)
//   GRABITEMINV([modify])  GRABITEMI4(..)   GRABITEMI5(..)  -> .T. the line values saved into the buffer
//   MODIFITEM3()           MODIFITE4()      MODIFITE5()     -> .T. the buffer's current line into the values
//   ENCERAVAR3()           ENCERAVAR4()     ENCERAVAR5()    -> .T. the line values cleared
//   ACCIONBTN3()           ACCIONBTN4()     ACCIONBTN5()    -> .T. the line being edited cancelled
//   GRABAOTRINV([print])   GRABAOTRI4(..)   GRABAOTRI5(..)  -> .T. when posted (print: "23010", "23011", "23012")
//   ACTUABUFF3()           -> .T. the header's date and party into every line
//   TERCEROI()             -> .T. when MCODIGO names a counterparty (entries and exits): name, tax id
//   BODEGASI()             -> .T. when the header's warehouses are valid (MBODSAL, MBODENT; MBOD)
//   PRODUCTOI()            -> .T. when MNO_PARTE names a product: description, unit, default cost
//   NUMEROI()              -> .F. when MNUMERO is already used by a document of the type
//
// The routines act on the document of the open inventory screen when it is
// of their kind, otherwise on a document of the script's own (opened by the
// first routine that needs it; its values are publics the script assigns).
//
//   INIOTRINV4()
//   MBODSAL := "1"
//   MBODENT := "3"
//   BODEGASI()
//   MNO_PARTE := "TOR-10"
//   PRODUCTOI()
//   MCANTIDAD := 5
//   GRABITEMI4()
//   GRABAOTRI4()
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::inventory {

class StockDocument;

// The document of the open inventory screen (nullptr when it closes).
void setScreenDocument(datastore::Session& s, StockDocument* document);

void registerStockDocumentFunctions(datastore::Session& s);

}  // namespace orv::inventory
