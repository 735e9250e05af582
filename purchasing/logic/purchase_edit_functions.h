// The purchase editor's routines that are not screens, registered under
// their own names:
//
//   ABRECMPMOD(number, supplier [, type]) -> .T. the posted purchase loaded
//                                 for correction (EDITAFACCM's values and
//                                 buffer); the purchase line routines
//                                 (GRABAITEM, MODIFITEM ...) act on it
//   GRABACMPMOD()              -> .T. the correction registered as one posting
//                                 (the old purchase taken back with its stock
//                                 and payable, the new one posted); the edit
//                                 then closes
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::purchasing {

void registerPurchaseEditFunctions(datastore::Session& s);

}  // namespace orv::purchasing
