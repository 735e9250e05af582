// The worker process of the inventory's multi-workstation tests: another
// workstation of the installation DIR.
//
//   inventory_worker post DIR TERMINAL CODE COUNT QUANTITY COST
//       posts COUNT stock movements of CODE, one posting each: entries
//       ("IE", QUANTITY at COST) and exits ("IS", QUANTITY at the average
//       cost) in turn, starting with an entry; prints "ok" per posting.
//   inventory_worker recover DIR TERMINAL
//       completes the postings left open in the company.
//   inventory_worker product DIR TERMINAL CODE
//       creates the product (and a line when there is none) through GRABAPROD.
//   inventory_worker damage DIR TERMINAL CODE
//       adds 1 to the product's QACENTRA behind the postings' back.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through a posting.
#include <iostream>
#include <string>
#include <vector>

#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_register.h"
#include "inventory/logic/stock_posting.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;

int post(datastore::Session& s, const std::vector<std::string>& a) {
  const int count = std::stoi(a[4]);
  const expr::Number quantity = *expr::Number::parse(a[5]);
  const expr::Number cost = *expr::Number::parse(a[6]);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    datastore::Posting p(s, "Movimiento de inventario");
    inventory::StockPosting stock(s, p);
    inventory::StockLine l;
    l.tipo = i % 2 == 0 ? "IE" : "IS";
    l.numero = "W" + a[2].substr(a[2].size() - 3) + std::to_string(i);
    l.noParte = a[3];
    l.provCli = "00000000";
    l.fecTra = *expr::Date::fromYmd(2024, 4, 1);
    l.cantidad = quantity;
    l.costoTot = cost;
    l.costAtAverage = i % 2 == 1;
    stock.add(l);
    if (stock.prepare() && p.run([&] { stock.apply(); })) {
      std::cout << "ok" << std::endl;
    } else {
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

int product(datastore::Session& s, const std::string& code) {
  {
    inventory::OpenedTable lines(s, "ORVLINEA", "ORVLINEX", "Line", true);
    if (!lines.isOpen()) return 1;
    lines.area().goTop();
    if (lines.area().eof()) {
      lines.area().appendBlank();
      lines.area().put("ORDL", expr::Value("001"));
      lines.area().put("DESCRIP", expr::Value("GENERAL"));
      lines.area().commit();
    }
  }
  auto reg = inventory::ProductRegister::open(s);
  if (!reg) return 1;
  reg->prepareCard('N');
  s.rt.vars().set("MNO_PARTE", expr::Value(code));
  s.rt.vars().set("MDESCRIP", expr::Value("PRODUCTO " + code));
  return reg->save('N') ? 0 : 1;
}

int damage(datastore::Session& s, const std::string& code) {
  inventory::StockTables t(s, true);
  const std::uint32_t recno = t.isOpen() ? t.findAccumulation(code) : 0;
  if (!recno) return 1;
  tables::WorkArea& a = t.accumulations();
  auto now = a.get("QACENTRA");
  if (!now || !a.put("QACENTRA", expr::Value(now->number() + expr::Number::fromInt(1)))) return 1;
  return a.commit() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::cerr << "uso: inventory_worker ORDEN DIR TERMINAL ...\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  inventory::registerInventoryRebuilds(s);
  if (args[0] == "post" && args.size() == 7) return post(s, args);
  if (args[0] == "product" && args.size() == 4) return product(s, args[3]);
  if (args[0] == "damage" && args.size() == 4) return damage(s, args[3]);
  if (args[0] == "recover") {
    datastore::RecoveryReport r = datastore::recoverOpenPostings(s);
    return r.failed + r.running == 0 ? 0 : 1;
  }
  std::cerr << "inventory_worker: orden desconocida " << args[0] << '\n';
  return 2;
}
