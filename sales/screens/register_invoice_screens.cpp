// Registration of the invoice query, detail, editor and VAT book screens.
#include "sales/screens/register_invoice_screens.h"

#include <QApplication>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "sales/logic/invoice_functions.h"
#include "sales/logic/invoice_query.h"
#include "sales/screens/invoice_query_screen.h"
#include "sales/screens/sales_detail_dialog.h"
#include "sales/screens/sales_edit_screen.h"
#include "sales/screens/vat_book_dialog.h"
#include "tables/work_area.h"

namespace orv::sales {

using expr::Value;

namespace {

// The sales query's current header record; 0 when none.
std::uint32_t currentSalesRecord(datastore::Session& s) {
  // Looks up the open "CLIE" query and its header area. With no query, no header area, the area at
  // end of file, or a deleted record, the result is 0, and DETALLEFAC and EDITAFAC then open
  // nothing.
  InvoiceQuery* q = currentQuery(s, "CLIE", false);
  tables::WorkArea* h = q ? q->headers() : nullptr;
  return h && !h->eof() && !h->deleted() ? h->recno() : 0;
}

}  // namespace

// The invoice functions are registered before the screen entries. Every lambda that captures `ss`
// keeps a pointer to the session, so the session must outlive these registrations.
void registerInvoiceScreens(datastore::Session& s) {
  registerInvoiceFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("CONSULTFAC", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("CONSULTFAC", a);
    // A missing or non-text first argument falls back to "CLIE". Any other text must pass
    // querySide; otherwise args.fail is called with the message.
    const std::string side = args.has(0) && args.at(0).isText() ? args.at(0).text() : "CLIE";
    if (!querySide(side)) args.fail("CONSULTFAC: el lado debe ser \"CLIE\" o \"PROV\"");
    InvoiceQueryScreen::run(*ss, side, QApplication::activeWindow());
    return Value();
  });
  // DETALLEFAC and EDITAFAC take no arguments and act on the sales query's current header record.
  // When currentSalesRecord gives 0, neither opens a screen.
  f.add("DETALLEFAC", [ss](expr::Runtime&, std::vector<Value>&) {
    if (const std::uint32_t recno = currentSalesRecord(*ss))
      SalesDetailDialog::run(*ss, recno, QApplication::activeWindow());
    return Value();
  });
  f.add("EDITAFAC", [ss](expr::Runtime&, std::vector<Value>&) {
    if (const std::uint32_t recno = currentSalesRecord(*ss))
      SalesEditScreen::run(*ss, recno, QApplication::activeWindow());
    return Value();
  });
  // FINMODIFAC(): the closing dialog of the open sales editor; .T. when it may close.
  f.add("FINMODIFAC", [](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("FINMODIFAC", a);
    // FINMODIFAC and RANGFECFAC capture nothing. They reach the screen that registered itself as
    // current, and call args.fail when none is open.
    SalesEditScreen* screen = SalesEditScreen::current();
    if (!screen) args.fail("FINMODIFAC: la pantalla de modificación de facturas no está abierta");
    return Value(screen->FINMODIFAC());
  });
  f.add("RANGFECFAC", [](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("RANGFECFAC", a);
    InvoiceQueryScreen* screen = InvoiceQueryScreen::current();
    if (!screen) args.fail("RANGFECFAC: la consulta de facturas no está abierta");
    screen->RANGFECFAC();
    return Value();
  });
  f.add("IMPREIVA", [ss](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("IMPREIVA", a);
    // The book name defaults to "VTS" when no text argument is given, and is passed to the dialog
    // as it stands.
    const std::string book = args.has(0) && args.at(0).isText() ? args.at(0).text() : "VTS";
    VatBookDialog::run(*ss, book, QApplication::activeWindow());
    return Value();
  });
}

}  // namespace orv::sales
