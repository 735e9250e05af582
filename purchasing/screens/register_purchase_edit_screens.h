// Registration of the purchase detail and editor screens, reached from the
// purchase side of the invoice query on its current record (the query's
// headers, alias CALIFACS): DETALLFCMP(), EDITAFACCM([flag]), FINMODIFCM().
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::purchasing {

void registerPurchaseEditScreens(datastore::Session& s);

}  // namespace orv::purchasing
