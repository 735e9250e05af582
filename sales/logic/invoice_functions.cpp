// Registration of the invoice query, sales editor and VAT book routines.
#include "sales/logic/invoice_functions.h"

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "sales/logic/invoice_query.h"
#include "sales/logic/sales_edit.h"
#include "sales/logic/vat_book.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::sales {
namespace {

using expr::Args;
using expr::Value;

// The side named by the last text argument (the grid, when given, comes first).
std::string sideArg(Args& args) {
  for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i)
    if (args.at(static_cast<std::size_t>(i)).isText()) return args.at(static_cast<std::size_t>(i)).text();
  return "CLIE";
}

InvoiceQuery& queryArg(datastore::Session& s, Args& args) {
  const std::string side = sideArg(args);
  if (!querySide(side)) args.fail(std::string(args.name()) + ": el lado debe ser \"CLIE\" o \"PROV\"");
  InvoiceQuery* q = currentQuery(s, side, true);
  if (!q) args.fail(std::string(args.name()) + ": no se pudo abrir la consulta de facturas");
  return *q;
}

}  // namespace

void registerInvoiceFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("SUMDATFACS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("SUMDATFACS", a);
    return Value(expr::Number::fromInt(queryArg(*ss, args).SUMDATFACS().count));
  });
  f.add("HACEFILTRO", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("HACEFILTRO", a);
    return Value(expr::Number::fromInt(queryArg(*ss, args).HACEFILTRO().count));
  });
  f.add("ABREVTAMOD", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ABREVTAMOD", a);
    if (!args.has(0) || !args.at(0).isText()) args.fail("ABREVTAMOD: falta el número de la factura");
    const std::string number = datastore::padRight(datastore::trimBoth(args.at(0).text()), 8);
    std::string type = args.has(1) && args.at(1).isText() ? datastore::trimBoth(args.at(1).text()) : std::string();
    setScriptEdit(*ss, nullptr);
    // The header: by number (and type when given), in order NumTipo.
    std::uint32_t recno = 0;
    {
      InvoiceQuery* q = currentQuery(*ss, "CLIE", true);
      tables::WorkArea* h = q ? q->headers() : nullptr;
      if (!h) return Value(false);
      const int order = h->order();
      h->setOrder("NumTipo");
      auto hit = h->seek(Value(number + type));
      if (hit && *hit) recno = h->recno();
      h->setOrder(order);
    }
    if (!recno) {
      ss->ui.message("Factura " + datastore::trimBoth(number) + " no encontrada", "Atención.....", ui::Icon::Stop);
      return Value(false);
    }
    auto edit = SalesEdit::open(*ss, recno, false);
    if (!edit) return Value(false);
    setScriptEdit(*ss, std::move(edit));
    return Value(true);
  });
  f.add("GRABAVTAMOD", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAVTAMOD", a);
    SalesEdit* edit = scriptEdit(*ss);
    if (!edit) args.fail("GRABAVTAMOD: no hay una factura abierta para modificar (ABREVTAMOD)");
    const EditOutcome r = edit->GRABAVTAMOD();
    if (r.posted || r.replaced) setScriptEdit(*ss, nullptr);
    if (r.posted)
      if (InvoiceQuery* q = currentQuery(*ss, "CLIE", false)) {
        q->recomputeTotals();
        q->standOn(r.headerRecno);
      }
    return Value(r.posted);
  });
  registerVatBookFunctions(s);
}

}  // namespace orv::sales
