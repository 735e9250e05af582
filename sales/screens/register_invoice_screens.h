// Registration of the invoice query, sales detail, sales editor and VAT
// book screens: CONSULTFAC(side), DETALLEFAC(), EDITAFAC([flag]),
// FINMODIFAC(), RANGFECFAC([grid, label, side]), IMPREIVA(book).
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

void registerInvoiceScreens(datastore::Session& s);

}  // namespace orv::sales
