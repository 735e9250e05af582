// Registration of the purchase editor's routines.
#include "purchasing/logic/purchase_edit_functions.h"

#include "accounts/logic/movement.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "inventory/logic/inventory_tables.h"
#include "purchasing/logic/purchase_edit.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::purchasing {

using expr::Args;
using expr::Value;

// Adds the two editing routines to the session's runtime. Each lambda keeps a pointer to the
// session, so the session must outlive the registered functions.
void registerPurchaseEditFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("ABRECMPMOD", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ABRECMPMOD", a);
    const std::string number = datastore::trimBoth(args.text(0));
    const std::string supplier = datastore::trimBoth(args.text(1));
    // The type is used only when a third argument is given and is text. Otherwise it stays empty
    // and a record of any type matches.
    const std::string type = args.has(2) && args.at(2).isText() ? datastore::trimBoth(args.at(2).text()) : "";
    // Any edit left open by an earlier call is dropped before the search, so a failed lookup
    // leaves no edit open.
    setScriptPurchaseEdit(*ss, nullptr);
    std::uint32_t recno = 0;
    {
      // The braces limit the table handle's lifetime, so it ends before PurchaseEdit::open works
      // on the same record.
      inventory::OpenedTable h(*ss, "ORVTRCMP", "ORVTRCMX", "Cmps", true);
      if (!h.isOpen() || !h.setOrder("CodiTNum")) return Value(false);
      tables::WorkArea& w = h.area();
      // The key joins the supplier's code key with the number padded to 8 places, to match the
      // CodiTNum order. For example, number "123" becomes "123" followed by five blanks.
      auto hit = w.seek(Value(accounts::codeKey(supplier) + datastore::padRight(number, 8)));
      // The loop walks forward from the seek hit while the status is good and the area is not at
      // its end. Records with equal keys sit together in this order.
      for (tables::Status st = tables::Status::ok(); hit && *hit && st && !w.eof(); st = w.skip(1)) {
        // The first record whose supplier or trimmed number differs ends the group, so the search
        // stops there.
        if (accounts::codeKey(accounts::textOf(w, "PROVEED")) != accounts::codeKey(supplier) ||
            datastore::trimRight(accounts::textOf(w, "NUMERO")) != number)
          break;
        // The first record in the group whose type matches, or any record when no type was given,
        // supplies the record number.
        if (type.empty() || datastore::trimRight(accounts::textOf(w, "TIPO")) == type) {
          recno = w.recno();
          break;
        }
      }
    }
    // The record number stays 0 when no record matched.
    if (!recno) {
      ss->ui.message("Factura " + number + " de " + supplier + " no encontrada", "Atención.....", ui::Icon::Stop);
      return Value(false);
    }
    // When opening fails the routine returns false and no edit is set, because it was already
    // cleared above.
    auto edit = PurchaseEdit::open(*ss, recno, false);
    if (!edit) return Value(false);
    setScriptPurchaseEdit(*ss, std::move(edit));
    return Value(true);
  });
  f.add("GRABACMPMOD", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABACMPMOD", a);
    PurchaseEdit* edit = scriptPurchaseEdit(*ss);
    // Refuses the call unless ABRECMPMOD has left an edit open.
    if (!edit) args.fail("GRABACMPMOD: no hay una factura de compra abierta para modificar (ABRECMPMOD)");
    const PurchaseEditOutcome r = edit->GRABACMPMOD();
    // The edit is released once it was posted or replaced. Otherwise it stays open, so the script
    // can correct it and call this again.
    if (r.posted || r.replaced) setScriptPurchaseEdit(*ss, nullptr);
    return Value(r.posted);
  });
}

}  // namespace orv::purchasing
