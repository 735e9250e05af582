// CARGACOMP and _F4INVENT.
#include "inventory/screens/components_editor.h"

#include <optional>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/components.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_lookup.h"
#include "shell/logic/lookup.h"
#include "shell/screens/grid_editor_dialog.h"
#include "shell/screens/lookup_dialog.h"
#include "tables/work_area.h"

namespace orv::inventory {

using expr::Value;

namespace {

// Puts named values back as they were (or releases those that did not exist).
class ValuesKeeper {
 public:
  ValuesKeeper(expr::Runtime& rt, std::initializer_list<const char*> names) : rt_(rt) {
    for (const char* n : names) {
      const Value* v = rt.vars().find(n);
      kept_.push_back({n, v ? std::optional<Value>(*v) : std::nullopt});
    }
  }
  ~ValuesKeeper() {
    for (const auto& [name, value] : kept_) {
      if (value)
        rt_.vars().set(name, *value);
      else
        rt_.vars().release(name);
    }
  }

 private:
  expr::Runtime& rt_;
  std::vector<std::pair<std::string, std::optional<Value>>> kept_;
};

}  // namespace

void runComponentEditor(datastore::Session& s, const std::string& code, QWidget* parent) {
  if (datastore::trimBoth(code).empty()) return;
  ValuesKeeper keep(s.rt, {"EDC", "MNO_PARTE", "MCANTIDAD"});
  auto editing = ComponentEditing::open(s, code);
  if (!editing) return;
  s.rt.vars().set("EDC", Value::array({Value::array({Value(1), Value("No. Parte"), Value("NO_PARTE"), Value(15),
                                                     Value("@K!"), Value("_F4INVENT(MNO_PARTE, 'MNO_PARTE')")}),
                                       Value::array({Value(2), Value("Cantidad"), Value("CANTIDAD"), Value(10),
                                                     Value("@K 9999999.999"), Value("")})}));
  shell::GridEditorDialog::run(s, parent);
  editing->save();
}

bool F4INVENT(datastore::Session& s, const std::string& value, const std::string& variable, QWidget* parent) {
  auto& vars = s.rt.vars();
  vars.set(variable, Value(value));
  const expr::Value* alias = vars.find("CALIINV");
  tables::WorkArea* products = alias && alias->isText() ? s.ws.find(alias->text()) : nullptr;
  std::optional<OpenedTable> own;
  if (!products) {
    own.emplace(s, "ORVPROD", "ORVPRODX", "Prod");
    if (!own->isOpen()) return false;
    products = &own->area();
  }
  datastore::AreaKeeper keepArea(s.ws);
  // The products area may be a list's: it is left on the record it was on.
  struct PositionKeeper {
    tables::WorkArea& a;
    int order = a.order();
    std::uint32_t recno = a.recno();
    bool atEnd = a.eof();
    ~PositionKeeper() {
      a.setOrder(order);
      if (!atEnd) {
        a.goTo(recno);
      } else if (a.goBottom()) {
        a.skip(1);
      }
    }
  } keepPosition{*products};
  if (seekProductCode(*products, value)) return true;
  products->setOrder(1);
  products->clearScope();
  shell::positionForKey(*products, shell::LookupGroup::Product, datastore::trimBoth(value));
  const std::vector<shell::LookupColumn> columns = {
      {"Cód. Artículo", "NO_PARTE", 0}, {"Nombre", "DESCRIP", 300}, {"Cód. Barras", "BARRAS", 0},
      {"Precio A", "PRECIO_A", 0},      {"Precio B", "PRECIO_B", 0}, {"Precio C", "PRECIO_C", 0},
      {"Precio D", "PRECIO_D", 0},      {"Iva", "IVA", 0}};
  const bool picked = shell::LookupDialog::run(*products, shell::LookupGroup::Product, columns, parent);
  std::string chosen;
  if (picked && !products->eof()) {
    auto v = products->get("NO_PARTE");
    if (v && v->isText()) chosen = v->text();
  }
  vars.set(variable, Value(chosen));
  return !chosen.empty();
}

}  // namespace orv::inventory
