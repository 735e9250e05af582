// The worker process of the purchase tests' multi-workstation and crash
// tests: another workstation of the installation DIR.
//
//   purchasing_worker purchase DIR TERMINAL COUNT
//       posts COUNT credit purchases of supplier PRV001 numbered
//       TERMINAL-i, each with the lines P1 × 2 at 10.00 and P2 × 1 at 30.00
//       (warehouse 1), as a script does through the purchase routines;
//       prints "ok NUMBER" per invoice.
//   purchasing_worker document KIND DIR TERMINAL COUNT
//       posts COUNT inventory documents of KIND ("ENTRA", "SALE", "TRANSF",
//       "AJUSTE"), each with the lines P1 × 1 and P2 × 2; prints "ok NUMBER".
//   purchasing_worker edit DIR TERMINAL NUMBER COST [BARRIER]
//       loads purchase NUMBER of supplier PRV001 for correction, sets the
//       unit cost of its P1 line to COST and registers it. With BARRIER (a
//       folder), it writes BARRIER/loaded-TERMINAL once loaded and waits for
//       BARRIER/go before registering. Prints "ok" when registered,
//       "replaced" when another workstation registered a correction first.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through a posting.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "purchasing/logic/supplier_prices.h"
#include "inventory/logic/stock_document.h"
#include "purchasing/logic/purchase_edit.h"
#include "purchasing/logic/purchase_invoice.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;
using expr::Value;

int purchase(datastore::Session& s, const std::string& terminal, int count) {
  auto inv = purchasing::PurchaseInvoice::open(s, false);
  if (!inv) return 1;
  auto& vars = s.rt.vars();
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    inv->INICICMP();
    vars.set("MNUMERO", Value(terminal.substr(terminal.size() - 1) + "-" + std::to_string(i + 1)));
    vars.set("MEMISION", Value(*expr::Date::fromYmd(2024, 4, 1)));
    vars.set("MCODIGO", Value(std::string("PRV001")));
    if (!inv->BUSCACLAVE()) return 1;
    for (const auto& [code, qty, cost] : {std::tuple{"P1", 2, 1000}, std::tuple{"P2", 1, 3000}}) {
      vars.set("MNO_PARTE", Value(std::string(code)));
      if (!inv->productLeft()) return 1;
      vars.set("MCANTIDAD", Value(expr::Number::fromInt(qty)));
      vars.set("MPRECI_UNI", Value(expr::Number::fromScaled(cost, 2)));
      if (!inv->GRABAITEM(false)) return 1;
    }
    const purchasing::PurchaseOutcome r = inv->GRABACMP();
    if (r.posted)
      std::cout << "ok " << r.numero << std::endl;
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}

int document(datastore::Session& s, const std::string& kind, int count) {
  const std::optional<inventory::DocumentKind> k = inventory::documentKindOf(kind);
  if (!k) return 2;
  auto doc = inventory::StockDocument::open(s, *k, false);
  if (!doc) return 1;
  auto& vars = s.rt.vars();
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    doc->INIOTRINV();
    vars.set("MEMISION", Value(*expr::Date::fromYmd(2024, 4, 2)));
    if (doc->hasPartyField()) {
      vars.set("MCODIGO", Value(std::string("PRV001")));
      if (!doc->partyLeft()) return 1;
    } else if (*k == inventory::DocumentKind::Transfer) {
      vars.set("MBODSAL", Value(std::string("1")));
      vars.set("MBODENT", Value(std::string("3")));
      if (!doc->warehousesLeft()) return 1;
    } else {
      if (!doc->warehousesLeft()) return 1;
    }
    for (const auto& [code, qty] : {std::pair{"P1", 1}, std::pair{"P2", 2}}) {
      vars.set("MNO_PARTE", Value(std::string(code)));
      if (!doc->productLeft()) return 1;
      vars.set("MCANTIDAD", Value(expr::Number::fromInt(*k == inventory::DocumentKind::Adjustment ? -qty : qty)));
      if (!doc->saveLine(false)) return 1;
    }
    const inventory::DocumentOutcome r = doc->post(false);
    if (r.posted)
      std::cout << "ok " << r.numero << std::endl;
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}

int edit(datastore::Session& s, const std::string& terminal, const std::string& number, const std::string& cost,
         const std::string& barrier) {
  namespace fs = std::filesystem;
  std::uint32_t recno = 0;
  {
    inventory::OpenedTable h(s, "ORVTRCMP", "ORVTRCMX", "WkCm", true);
    if (!h.isOpen() || !h.setOrder("CodiTNum")) return 1;
    auto hit = h.area().seek(Value(accounts::codeKey("PRV001") + datastore::padRight(number, 8)));
    if (!hit || !*hit) return 1;
    recno = h.area().recno();
  }
  auto e = purchasing::PurchaseEdit::open(s, recno, false);
  if (!e) return 1;
  std::uint32_t line = 0;
  for (const inventory::BufferLine& l : e->invoice().buffer().lines())
    if (datastore::trimRight(l.noParte) == "P1") line = l.recno;
  if (!line || !e->invoice().entry().beginModify(line)) return 1;
  s.rt.vars().set("MPRECI_UNI", Value(*expr::Number::parse(cost)));
  if (!e->invoice().entry().save().saved) return 1;
  if (!barrier.empty()) {
    std::ofstream(fs::path(barrier) / ("loaded-" + terminal)) << "1";
    for (int i = 0; i < 6000 && !fs::exists(fs::path(barrier) / "go"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const purchasing::PurchaseEditOutcome r = e->GRABACMPMOD();
  if (r.posted) {
    std::cout << "ok" << std::endl;
    return 0;
  }
  if (r.replaced) {
    std::cout << "replaced" << std::endl;
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool isDocument = !args.empty() && args[0] == "document";
  const std::size_t base = isDocument ? 2 : 1;
  if (args.size() < base + 3) {
    std::cerr << "uso: purchasing_worker ORDEN [CLASE] DIR TERMINAL CANTIDAD\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[base]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[base + 1]);
  inventory::registerInventoryRebuilds(s);
  accounts::registerAccountRebuilds(s);
  purchasing::registerPurchaseRebuilds(s);
  int rc = 2;
  if (args[0] == "edit") {
    rc = edit(s, args[2], args[3], args.size() > 4 ? args[4] : std::string("0"), args.size() > 5 ? args[5] : "");
    if (rc == 1)
      for (const std::string& line : ui.log()) std::cerr << line << '\n';
    return rc;
  }
  const int count = std::stoi(args[base + 2]);
  if (args[0] == "purchase")
    rc = purchase(s, args[base + 1], count);
  else if (isDocument)
    rc = document(s, args[1], count);
  else
    std::cerr << "purchasing_worker: orden desconocida " << args[0] << '\n';
  if (rc == 1)
    for (const std::string& line : ui.log()) std::cerr << line << '\n';
  return rc;
}
