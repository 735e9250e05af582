// Registration of the purchase detail and editor screens.
#include "purchasing/screens/register_purchase_edit_screens.h"

#include <QApplication>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "purchasing/logic/purchase_edit_functions.h"
#include "purchasing/screens/purchase_detail_dialog.h"
#include "purchasing/screens/purchase_edit_screen.h"
#include "tables/work_area.h"

namespace orv::purchasing {

using expr::Value;

namespace {

// The current record of the purchase query's headers (CALIFACS); 0 when none.
std::uint32_t currentPurchaseRecord(datastore::Session& s) {
  const Value* alias = s.rt.vars().find("CALIFACS");
  const Value* side = s.rt.vars().find("CLADOFAC");
  if (!alias || !alias->isText() || !side || !side->isText() || side->text() != "PROV") return 0;
  tables::WorkArea* h = s.ws.find(alias->text());
  return h && !h->eof() && !h->deleted() ? h->recno() : 0;
}

}  // namespace

void registerPurchaseEditScreens(datastore::Session& s) {
  registerPurchaseEditFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("DETALLFCMP", [ss](expr::Runtime&, std::vector<Value>&) {
    if (const std::uint32_t recno = currentPurchaseRecord(*ss))
      PurchaseDetailDialog::run(*ss, recno, QApplication::activeWindow());
    return Value();
  });
  f.add("EDITAFACCM", [ss](expr::Runtime&, std::vector<Value>&) {
    if (const std::uint32_t recno = currentPurchaseRecord(*ss))
      PurchaseEditScreen::run(*ss, recno, QApplication::activeWindow());
    return Value();
  });
  // FINMODIFCM(): the closing dialog of the open purchase editor; .T. when it may close.
  f.add("FINMODIFCM", [](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FINMODIFCM", a);
    PurchaseEditScreen* screen = PurchaseEditScreen::current();
    if (!screen) args.fail("FINMODIFCM: la pantalla de modificación de compras no está abierta");
    return Value(screen->FINMODIFCM());
  });
}

}  // namespace orv::purchasing
