// The production orders' routines that are not screens, registered in the
// expression runtime under their own names:
//
//   CONTRPRTOP()                       -> how many entries it copied (the open order's PdtInv, into BODEN)
//   PESQUISA2(alias, value, field, descriptionField, filter, extraField, targetVariable [, title]) -> .T./.F.
//   EDITPESQUI(the same)               -> .T./.F.
//   LIMITEOP(product, exitWarehouse)   -> the production limit (0 when none)
//   GRABAOP(product, quantity, exitWarehouse, entryWarehouse [, date])
//                                      -> the order's number, "" when refused (told)
//
// GRABAOP runs a whole order without the screen: the tables, the limit,
// "kb0produ", the check and the posting, exactly as "&Continuar" does; it
// does not print (EJECUTAR("kbllampr") with _NUM set prints the order).
// The order screen itself (PRODUCCDLL, ORDENPROD) is registered by
// production/screens.
#pragma once

#include "production/logic/production_order.h"

namespace orv::datastore {
struct Session;
}

namespace orv::production {

// `scripts`: how the orders run their scripts (default: the library).
// `s` must outlive the registrations.
void registerProductionFunctions(datastore::Session& s, ScriptRunFn scripts = {});

}  // namespace orv::production
