// Registration of the purchase routines.
#include "purchasing/logic/purchase_functions.h"

#include <memory>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "purchasing/logic/purchase_invoice.h"
#include "purchasing/logic/supplier_prices.h"

namespace orv::purchasing {
namespace {

using expr::Args;
using expr::Value;

// The key in the session's held map under which this file keeps its two invoice slots.
constexpr const char* kHeldName = "COMPRAS001";

// screen is borrowed from the purchase screen and set through setScreenPurchase. script is owned
// here and opened on demand for headless use.
struct Slots {
  PurchaseInvoice* screen = nullptr;
  std::unique_ptr<PurchaseInvoice> script;
};

// Creates the slots the first time they are asked for. The type-erased pointer is cast back to
// Slots, so nothing else may store under this key.
Slots& slotsOf(datastore::Session& s) {
  std::shared_ptr<void>& held = s.held[kHeldName];
  if (!held) held = std::make_shared<Slots>();
  return *static_cast<Slots*>(held.get());
}

// Gets the current invoice, opening the script's if needed, and fails the call through args when
// there is none.
PurchaseInvoice& invoiceArg(datastore::Session& s, Args& args) {
  PurchaseInvoice* inv = currentPurchase(s, true);
  if (!inv) args.fail(std::string(args.name()) + ": no se pudo abrir la factura de compra");
  return *inv;
}

}  // namespace

// Setting a screen invoice drops the script's. Passing nullptr only clears the screen slot.
void setScreenPurchase(datastore::Session& s, PurchaseInvoice* invoice) {
  Slots& slots = slotsOf(s);
  if (invoice) slots.script.reset();
  slots.screen = invoice;
}

PurchaseInvoice* currentPurchase(datastore::Session& s, bool open) {
  Slots& slots = slotsOf(s);
  // The screen's invoice always comes before the script's.
  if (slots.screen) return slots.screen;
  if (slots.script && !slots.script->buffer().isOpen()) slots.script.reset();  // its buffer was taken over
  // The script's invoice opens with public values, because a script assigns them by name.
  if (!slots.script && open) slots.script = PurchaseInvoice::open(s, false);
  return slots.script.get();
}

void registerPurchaseFunctions(datastore::Session& s) {
  // The rebuild routines are registered first, then the routines listed in the header.
  registerPurchaseRebuilds(s);
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("INICICMP", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("INICICMP", a);
    invoiceArg(*ss, args).INICICMP();
    return Value(true);
  });
  f.add("BUSCACLAVE", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BUSCACLAVE", a);
    return Value(invoiceArg(*ss, args).BUSCACLAVE());
  });
  f.add("ACTUABUFF", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUABUFF", a);
    return Value(invoiceArg(*ss, args).ACTUABUFF());
  });
  f.add("DESCUENTOC", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("DESCUENTOC", a);
    PurchaseInvoice& inv = invoiceArg(*ss, args);
    inv.discountLeft();
    // The result is read back from the runtime variable NDESCNET, which discountLeft has just set.
    return ss->rt.vars().get("NDESCNET");
  });
  f.add("PRODUCTOC", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PRODUCTOC", a);
    return Value(invoiceArg(*ss, args).productLeft());
  });
  f.add("GRABAITEM", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAITEM", a);
    // The call modifies only when the first argument is the logical true. Any other argument, or
    // none, appends.
    const bool modifying = args.has(0) && args.at(0).isLogical() && args.at(0).logical();
    return Value(invoiceArg(*ss, args).GRABAITEM(modifying));
  });
  f.add("MODIFITEM", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("MODIFITEM", a);
    return Value(invoiceArg(*ss, args).MODIFITEM());
  });
  f.add("BORRAACIVCM", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BORRAACIVCM", a);
    PurchaseInvoice& inv = invoiceArg(*ss, args);
    std::optional<inventory::BufferLine> line = inv.buffer().current();
    // With no current buffer line, nothing changes and the result is false.
    if (line) inv.BORRAACIVCM(*line);
    return Value(line.has_value());
  });
  f.add("ENCERAVAR", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ENCERAVAR", a);
    invoiceArg(*ss, args).ENCERAVAR();
    return Value(true);
  });
  f.add("ACCIONBTN2", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACCIONBTN2", a);
    PurchaseInvoice& inv = invoiceArg(*ss, args);
    // Any line being edited is cancelled first, then the line values are cleared.
    inv.entry().cancel();
    inv.ENCERAVAR();
    return Value(true);
  });
  f.add("GRABACMP", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABACMP", a);
    // Only the posted flag reaches the script. The outcome's other fields are dropped.
    return Value(invoiceArg(*ss, args).GRABACMP().posted);
  });
}

}  // namespace orv::purchasing
