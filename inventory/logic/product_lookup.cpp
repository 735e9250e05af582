// Warehouse check and product lookups.
#include "inventory/logic/product_lookup.h"

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "tables/work_area.h"

namespace orv::inventory {

using expr::Value;

namespace {

// Selects a tag for the time of one call and puts the order back.
class OrderGuard {
 public:
  OrderGuard(tables::WorkArea& a, std::string_view tag) : a_(a), order_(a.order()) { ok_ = a.setOrder(tag).isOk(); }
  ~OrderGuard() {
    if (a_.order() == order_) return;
    const std::uint32_t recno = a_.recno();
    const bool atEnd = a_.eof();
    a_.setOrder(order_);
    if (!atEnd) a_.goTo(recno);
  }
  bool ok() const { return ok_; }

 private:
  tables::WorkArea& a_;
  int order_;
  bool ok_ = false;
};

std::string codeOf(tables::WorkArea& a) {
  auto v = a.get("NO_PARTE");
  return (v && v->isText()) ? v->text() : std::string();
}

}  // namespace

bool CHECKLASBOD(datastore::Session& s, std::string_view code) {
  if (warehouseIndex(code) >= 0) return true;
  s.ui.message(kBadWarehouse, "Atención.....", ui::Icon::Warning);
  return false;
}

bool seekProductCode(tables::WorkArea& products, std::string_view code) {
  const std::string wanted = datastore::trimRight(code);
  if (datastore::trimBoth(wanted).empty()) return false;
  OrderGuard order(products, "Codigo");
  if (!order.ok()) return false;
  auto hit = products.seek(Value(productKey(wanted)));
  return hit && *hit;
}

std::string SEEKCDBRR(tables::WorkArea& products, std::string_view text) {
  const std::string wanted = expr::utf8::toUpper(datastore::trimRight(text));
  if (datastore::trimBoth(wanted).empty()) return std::string(text);
  OrderGuard order(products, "CodBarras");
  if (!order.ok()) return std::string(text);
  const int width = products.fieldPos("BARRAS") >= 0
                        ? products.header().fields[static_cast<std::size_t>(products.fieldPos("BARRAS"))].desc.width
                        : 0;
  auto hit = products.seek(Value(width > 0 ? datastore::padRight(wanted, static_cast<std::size_t>(width)) : wanted));
  if (hit && *hit) return codeOf(products);
  return std::string(text);
}

std::string findProduct(tables::WorkArea& products, std::string_view text) {
  if (seekProductCode(products, text)) return codeOf(products);
  const std::string viaBarcode = SEEKCDBRR(products, text);
  if (seekProductCode(products, viaBarcode)) return codeOf(products);
  return {};
}

ProductPicker runtimePicker(datastore::Session& s) {
  return [&s](const std::string&) {
    if (!s.rt.functions().contains("KBCONTRA")) return false;
    try {
      const Value v = s.rt.call("KBCONTRA", {Value("MNO_PARTE")});
      return v.isLogical() && v.logical();
    } catch (const expr::Error& e) {
      s.ui.message(e.message(), "Error.....", ui::Icon::Stop);
      return false;
    }
  };
}

std::string BUSCACLINV(datastore::Session& s, tables::WorkArea& products, const std::string& typed,
                       const ProductPicker& picker) {
  auto& vars = s.rt.vars();
  auto pick = [&]() -> std::string {
    vars.set("MNO_PARTE", Value(typed));
    if (!picker || !picker(typed)) return {};
    const Value* chosen = vars.find("MNO_PARTE");
    const std::string code = chosen && chosen->isText() ? chosen->text() : std::string();
    return seekProductCode(products, code) ? codeOf(products) : std::string();
  };
  if (datastore::trimBoth(typed).empty()) return pick();
  if (seekProductCode(products, typed)) {
    vars.set("MNO_PARTE", Value(codeOf(products)));
    return codeOf(products);
  }
  const std::string viaBarcode = SEEKCDBRR(products, typed);
  vars.set("MNO_PARTE", Value(viaBarcode));
  if (seekProductCode(products, viaBarcode)) {
    vars.set("MNO_PARTE", Value(codeOf(products)));
    return codeOf(products);
  }
  const std::string chosen = pick();
  if (!chosen.empty()) vars.set("MNO_PARTE", Value(chosen));
  return chosen;
}

}  // namespace orv::inventory
