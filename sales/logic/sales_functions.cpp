// Registration of the sales routines.
#include "sales/logic/sales_functions.h"

#include <memory>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "sales/logic/sales_invoice.h"

namespace orv::sales {
namespace {

using expr::Args;
using expr::Value;

constexpr const char* kHeldName = "VENTAS001";

struct Slots {
  SalesInvoice* screen = nullptr;
  std::unique_ptr<SalesInvoice> script;
};

Slots& slotsOf(datastore::Session& s) {
  std::shared_ptr<void>& held = s.held[kHeldName];
  if (!held) held = std::make_shared<Slots>();
  return *static_cast<Slots*>(held.get());
}

SalesInvoice& invoiceArg(datastore::Session& s, Args& args) {
  SalesInvoice* inv = currentInvoice(s, true);
  if (!inv) args.fail(std::string(args.name()) + ": no se pudo abrir la factura de venta");
  return *inv;
}

}  // namespace

void setScreenInvoice(datastore::Session& s, SalesInvoice* invoice) {
  Slots& slots = slotsOf(s);
  if (invoice) slots.script.reset();
  slots.screen = invoice;
}

SalesInvoice* currentInvoice(datastore::Session& s, bool open) {
  Slots& slots = slotsOf(s);
  if (slots.screen) return slots.screen;
  if (slots.script && !slots.script->buffer().isOpen()) slots.script.reset();  // its buffer was taken over
  if (!slots.script && open) slots.script = SalesInvoice::open(s, false);
  return slots.script.get();
}

void registerSalesFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("INICIVTA", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("INICIVTA", a);
    invoiceArg(*ss, args).INICIVTA();
    return Value(true);
  });
  f.add("CLIENTEV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("CLIENTEV", a);
    return Value(invoiceArg(*ss, args).clientLeft());
  });
  f.add("ACTUABUFFV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUABUFFV", a);
    return Value(invoiceArg(*ss, args).ACTUABUFFV());
  });
  f.add("PRODUCTOV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PRODUCTOV", a);
    return Value(invoiceArg(*ss, args).productLeft());
  });
  f.add("CHECSTKBOD", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("CHECSTKBOD", a);
    return Value(invoiceArg(*ss, args).CHECSTKBOD());
  });
  f.add("GRABAITEMV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAITEMV", a);
    const bool modifying = args.has(0) && args.at(0).isLogical() && args.at(0).logical();
    return Value(invoiceArg(*ss, args).GRABAITEMV(modifying));
  });
  f.add("MODIFITEMV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("MODIFITEMV", a);
    return Value(invoiceArg(*ss, args).MODIFITEMV());
  });
  f.add("BORRAACIVAS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BORRAACIVAS", a);
    SalesInvoice& inv = invoiceArg(*ss, args);
    std::optional<inventory::BufferLine> line = inv.buffer().current();
    if (line) inv.BORRAACIVAS(*line);
    return Value(line.has_value());
  });
  f.add("ENCERAVARV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ENCERAVARV", a);
    invoiceArg(*ss, args).ENCERAVARV();
    return Value(true);
  });
  f.add("ACCBTN2V", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACCBTN2V", a);
    SalesInvoice& inv = invoiceArg(*ss, args);
    inv.entry().cancel();
    inv.ENCERAVARV();
    return Value(true);
  });
  f.add("REFRESGETV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("REFRESGETV", a);
    expr::Array out;
    for (const expr::Number& n : invoiceArg(*ss, args).stockPanel()) out.push_back(Value(n));
    return Value::array(std::move(out));
  });
  f.add("CHECKNUMFAC", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("CHECKNUMFAC", a);
    return Value(invoiceArg(*ss, args).CHECKNUMFAC());
  });
  f.add("GRABAVTA", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAVTA", a);
    const bool print = args.has(0) && args.at(0).isLogical() && args.at(0).logical();
    return Value(invoiceArg(*ss, args).GRABAVTA(print).posted);
  });
}

}  // namespace orv::sales
