// Registration of the sales screens: VENTAS001 (the sales invoice, opened
// from the menu "Facturas de Ventas" and the button panel's "Ingreso de
// Factura Nueva") and FINVENTA (its finishing dialog), with every routine
// of sales_functions.h.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

// `s` must outlive the registrations.
void registerSalesScreens(datastore::Session& s);

}  // namespace orv::sales
