// The supplier price rows' rebuild.
#include "purchasing/logic/supplier_prices.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/transaction.h"
#include "tables/work_area.h"

namespace orv::purchasing {

using expr::Value;
using tables::Status;
using tables::WorkArea;

std::string supplierPriceKey(const std::string& supplier, const std::string& product) {
  return accounts::codeKey(supplier) + inventory::productKey(product);
}

Status rebuildSupplierPrice(datastore::Session& s, const std::string& key) {
  const std::string supplier = datastore::trimRight(key.substr(0, std::min<std::size_t>(8, key.size())));
  const std::string product = key.size() > 8 ? key.substr(8) : std::string();
  inventory::StockTables t(s, true);
  if (!t.isOpen()) return t.status();
  // The product's stock row held: no posting of the product runs meanwhile.
  WorkArea& acum = t.accumulations();
  const std::uint32_t stockRecno = t.findAccumulation(inventory::productKey(product));
  if (stockRecno && !accounts::waitRecordLock(s, acum, stockRecno))
    return Status::ioError(std::string(acum.alias()) + ": no se pudo bloquear " + datastore::trimRight(product));
  // The supplier's latest purchase of the product, in the order posted.
  WorkArea& trans = t.transactions();
  const inventory::TransactionFields tf(trans);
  const std::string productKey = inventory::productKey(product);
  Status st = trans.setScope(Value(productKey), Value(productKey));
  if (st) st = trans.goTop();
  bool any = false;
  inventory::Transaction latest;
  while (st && !trans.eof()) {
    const inventory::Transaction x = tf.read(trans);
    if ((x.tipo == "CC" || x.tipo == "CE") && datastore::trimRight(x.provCli) == supplier) {
      const bool later = !any || x.fecSys > latest.fecSys || (x.fecSys == latest.fecSys && x.horSys > latest.horSys) ||
                         (x.fecSys == latest.fecSys && x.horSys == latest.horSys && x.recno > latest.recno);
      if (later) latest = x;
      any = true;
    }
    st = trans.skip(1);
  }
  inventory::OpenedTable prices(s, "ORVPRPRV", "ORVPRPVX", "RbPp", true);
  if (st && !prices.isOpen()) st = prices.status();
  if (st && !prices.setOrder("ProvProd")) st = prices.status();
  struct Row {
    std::uint32_t recno;
    std::string numero, tip;
  };
  std::vector<Row> rows;
  if (st) {
    WorkArea& a = prices.area();
    const std::string full = supplierPriceKey(supplier, product);
    st = a.setScope(Value(full), Value(full));
    if (st) st = a.goTop();
    while (st && !a.eof()) {
      rows.push_back({a.recno(), datastore::trimRight(accounts::textOf(a, "NUMERO")), accounts::textOf(a, "TIP")});
      st = a.skip(1);
    }
  }
  if (st && rows.size() > 1) {
    std::size_t keep = rows.size() - 1;
    if (any)
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].numero == datastore::trimRight(latest.numero) && rows[i].tip == latest.tipo) keep = i;
    WorkArea& a = prices.area();
    a.clearScope();
    for (std::size_t i = 0; st && i < rows.size(); ++i) {
      if (i == keep) continue;
      if (!accounts::waitRecordLock(s, a, rows[i].recno)) {
        st = Status::ioError(std::string(a.alias()) + ": no se pudo bloquear el precio del proveedor");
        break;
      }
      st = a.goTo(rows[i].recno);
      if (st) st = a.deleteRecord();
      Status un = a.unlockRecord(rows[i].recno);
      if (st) st = un;
    }
    if (st) st = a.commit();
  }
  if (stockRecno) {
    Status un = acum.unlockRecord(stockRecno);
    if (st) st = un;
  }
  return st;
}

void registerPurchaseRebuilds(datastore::Session& s) {
  s.rebuilds.add(kSupplierPriceRebuildKind,
                 [](datastore::Session& ss, const std::string& key) { return rebuildSupplierPrice(ss, key); });
}

}  // namespace orv::purchasing
