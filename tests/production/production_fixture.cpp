// The production tests' fixture.
#include "production_fixture.h"

#include "datastore/logic/script_functions.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/components.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/product_register.h"
#include "numbering/logic/document_sequences.h"
#include "production/logic/production_tables.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"

namespace orv::production::testing {

ProductionTest::ProductionTest() {
  tables::registerTableFunctions(rt, ws);
  datastore::registerDatastoreFunctions(*s);
  addProduct("C1", "TABLERO");
  addProduct("C2", "PINTURA");
  addCompound("P", "MESA", {{"C1", "2"}, {"C2", "0.5"}});
  post({{"IE", "C1", "10", "30.00"}, {"IE", "C2", "3", "30.00"}});
}

void ProductionTest::addCompound(const std::string& code, const std::string& name,
                                 const std::vector<std::pair<std::string, const char*>>& components) {
  addProduct(code, name);
  auto reg = inventory::ProductRegister::open(*s);
  ASSERT_TRUE(reg);
  ASSERT_TRUE(inventory::seekProductCode(reg->products(), code));
  reg->prepareCard('M');
  rt.vars().set("MCOMPUESTO", expr::Value("S"));
  ASSERT_TRUE(reg->save('M')) << (ui.log().empty() ? "" : ui.log().back());
  std::vector<inventory::Component> rows;
  for (const auto& [component, quantity] : components) rows.push_back({component, N(quantity)});
  ASSERT_TRUE(inventory::saveComponents(*s, code, rows)) << (ui.log().empty() ? "" : ui.log().back());
}

std::unique_ptr<ProductionOrder> ProductionTest::openOrder() { return ProductionOrder::open(*s, scripts.fn()); }

OrderInput ProductionTest::order(const char* quantity, const std::string& product) {
  OrderInput in;
  in.product = product;
  in.quantity = N(quantity);
  in.exitWarehouse = "1";
  in.entryWarehouse = "2";
  in.date = D(2024, 2, 1);
  return in;
}

std::string ProductionTest::nextNumber() { return numbering::INICIDOC(*s, "OP"); }

std::vector<std::string> ProductionTest::orders() {
  std::vector<std::string> out;
  if (ensureOrderTable(*s).isOk()) {
    tables::Workspace& w = ws;
    auto area = w.open((dir() / "EMP00001" / kOrderFile).string(), "ORDLEE", tables::OpenOptions{});
    if (!area) return out;
    tables::WorkArea& a = **area;
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      out.push_back(datastore::trimRight(a.get("ORDEN_PROD")->text()) + "|" +
                    datastore::trimRight(a.get("NO_PARTE")->text()) + "|" + a.get("CANT_OP")->number().format(2) +
                    "|" + a.get("CANT_PR")->number().format(2));
    w.close(a.number());
  }
  return out;
}

}  // namespace orv::production::testing
