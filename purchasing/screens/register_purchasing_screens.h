// Registration of the purchasing screens (COMPRAS001, FINCOMPRA) and,
// through them, of the purchase routines.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::purchasing {

void registerPurchasingScreens(datastore::Session& s);

}  // namespace orv::purchasing
