// Registration of the inventory's screens in the runtime: LSTPRODUC,
// DATOSPRODUCT, BROWSELINEAS, DATOSLINEAS, DEF_TAB_IVA, INFINVENT,
// CARGACOMP, PUTOTROSIN, _F4INVENT, SELEFILTR1 (and the routines of
// inventory_functions.h).
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::inventory {

void registerInventoryScreens(datastore::Session& s);

}  // namespace orv::inventory
