// Registration of the sales screens.
#include "sales/screens/register_sales_screens.h"

#include <QApplication>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "sales/logic/sales_functions.h"
#include "sales/screens/sales_invoice_screen.h"

namespace orv::sales {
using expr::Value;

void registerSalesScreens(datastore::Session& s) {
  registerSalesFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("VENTAS001", [ss](expr::Runtime&, std::vector<Value>&) {
    SalesInvoiceScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
  // FINVENTA(): the finishing dialog of the open sales screen; .T. when the screen may close.
  f.add("FINVENTA", [](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FINVENTA", a);
    SalesInvoiceScreen* screen = SalesInvoiceScreen::current();
    if (!screen || !screen->invoice()) args.fail("FINVENTA: la pantalla de facturas de venta no está abierta");
    return Value(screen->FINVENTA());
  });
}

}  // namespace orv::sales
