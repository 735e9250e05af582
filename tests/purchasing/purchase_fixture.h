// What the purchase tests share: the inventory tests' company (a copy of a
// prepared installation with EMP00001), the purchase routines registered,
// two VAT classes (A 16 %, B 8 %), and helpers that create suppliers and
// products, fill a purchase invoice's values as the screen or a script does,
// and read the purchase headers, supplier prices and payables back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inventory_fixture.h"
#include "purchasing/logic/purchase_invoice.h"

namespace orv::purchasing::testing {

using inventory::testing::D;
using inventory::testing::N;

struct Header {
  std::string numero, tipo, proveed, observac;
  expr::Date emision, vence;
  expr::Number dias, total, iva, base, desc1, desc2, desc3;
  expr::Number ibase[4], tiva[4];
};

struct SupplierPrice {
  std::string provCli, noParte, empresa, tip, numero;
  expr::Date emision;
  expr::Number cantidad, costoUni;
};

struct Payable {
  std::string tip, numero, detalle, comproba;
  expr::Date emision, vence;
  expr::Number monto, sldAcum;
};

class PurchaseTest : public inventory::testing::InventoryTest {
 protected:
  PurchaseTest();
  ~PurchaseTest() override;

  void addSupplier(const std::string& code, const std::string& name, int days = 30);
  void addClassProduct(const std::string& code, const std::string& name, const std::string& vatClass,
                       const char* vat);
  // An inventory entry of `quantity` at total cost `cost` into warehouse `bod`.
  void stockUp(const std::string& code, const char* quantity, const char* cost, const char* bod = "1");

  PurchaseInvoice& openPurchase();
  void setVar(const char* name, expr::Value v) { rt.vars().set(name, std::move(v)); }
  expr::Number num(const char* name) { return rt.vars().get(name).number(); }
  std::string txt(const char* name) { return rt.vars().get(name).text(); }
  // The header of a new invoice: number, date, supplier (looked up), payment term, discounts.
  void header(const std::string& number, const std::string& supplier, expr::Date date, bool credit,
              const char* d1 = "0", const char* d2 = "0", const char* d3 = "0");
  // One line typed as on the screen: product looked up, quantity, unit cost, warehouse.
  std::uint32_t line(const std::string& product, const char* quantity, const char* cost, const char* bod = "1");

  std::vector<Header> headers();
  std::vector<SupplierPrice> prices();
  std::vector<Payable> payables(const std::string& supplier);
  // DEBITO, CREDITO, SALDO of the supplier's accumulator; found false when none.
  struct Balance {
    bool found = false;
    expr::Number debito, credito, saldo;
  };
  Balance balance(const std::string& supplier);

  std::unique_ptr<PurchaseInvoice> invoice;
};

}  // namespace orv::purchasing::testing
