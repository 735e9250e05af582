// Registration of the purchasing screens.
#include "purchasing/screens/register_purchasing_screens.h"

#include <QApplication>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "purchasing/logic/purchase_functions.h"
#include "purchasing/screens/purchase_invoice_screen.h"

namespace orv::purchasing {
using expr::Value;

void registerPurchasingScreens(datastore::Session& s) {
  registerPurchaseFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("COMPRAS001", [ss](expr::Runtime&, std::vector<Value>&) {
    PurchaseInvoiceScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
  // FINCOMPRA(): the finishing dialog of the open purchase screen; .T. when the screen may close.
  f.add("FINCOMPRA", [](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FINCOMPRA", a);
    PurchaseInvoiceScreen* screen = PurchaseInvoiceScreen::current();
    if (!screen || !screen->invoice()) args.fail("FINCOMPRA: la pantalla de facturas de compra no está abierta");
    return Value(screen->FINCOMPRA());
  });
}

}  // namespace orv::purchasing
