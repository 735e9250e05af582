// The routines of the invoice query, the sales editor and the VAT books
// that are not screens, registered under their own names so that scripts
// and print actions call them:
//
//   SUMDATFACS([grid,] side)   -> NRECS: the kind (CELSCOPE) and, when both
//                                 dates are set, the range DFECINI..DFECFIN
//                                 applied to the query's headers; the totals
//                                 NRECS, NBASE, NIVAS, NTOTFACS
//   HACEFILTRO([grid,] side)   -> NRECS: the same, the range always
//   ABREVTAMOD(number [, type]) -> .T. the posted sales invoice loaded for
//                                 correction (EDITAFAC's values and buffer);
//                                 the sales line routines (GRABAITEMV,
//                                 MODIFITEMV ...) act on it while it is open
//   GRABAVTAMOD()              -> .T. the correction registered as one posting
//                                 (the old invoice taken back with its stock
//                                 and receivable, the new one posted under
//                                 the same number); the edit then closes
//   LIBROIVA(...), IMPREIVA(book) (vat_book.h)
//
// The query routines act on the query screen's headers while it is open,
// otherwise on a query of the script's own (kept for the session).
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

void registerInvoiceFunctions(datastore::Session& s);

}  // namespace orv::sales
