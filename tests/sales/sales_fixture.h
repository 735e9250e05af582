// What the sales tests share: the inventory tests' company (a copy of a
// prepared installation with EMP00001), the sales routines registered, two
// VAT classes (A 16 %, B 8 %), and helpers that create clients and priced
// products, stock them, fill an invoice's values as the screen or a script
// does, and read the sales headers and receivables back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "inventory_fixture.h"
#include "sales/logic/sales_invoice.h"

namespace orv::sales::testing {

using inventory::testing::D;
using inventory::testing::N;

struct Header {
  std::string numero, tipo, cliente, observac, prcPrd;
  expr::Date emision, vence;
  expr::Number dias, total, iva, base, dscto;
  expr::Number ibase[4], tiva[4];
};

struct Receivable {
  std::string tip, numero, detalle, comproba;
  expr::Date emision, vence;
  expr::Number monto, sldAcum;
};

class SalesTest : public inventory::testing::InventoryTest {
 protected:
  SalesTest();
  ~SalesTest() override;

  void addClient(const std::string& code, const std::string& name, int days = 30, const std::string& list = "A");
  // A product with its VAT class and rate and the four list prices.
  void addPricedProduct(const std::string& code, const std::string& name, const std::string& vatClass,
                        const char* vat, const char* priceA, const char* priceD = "0");
  // An inventory entry of `quantity` at total cost `cost` into warehouse `bod`.
  void stockUp(const std::string& code, const char* quantity, const char* cost, const char* bod = "1");

  // The invoice of the screen (private values), opened afresh.
  SalesInvoice& openInvoice();
  void setVar(const char* name, expr::Value v) { rt.vars().set(name, std::move(v)); }
  expr::Number num(const char* name) { return rt.vars().get(name).number(); }
  std::string txt(const char* name) { return rt.vars().get(name).text(); }
  // The header of a new invoice: client (looked up), date, payment term, header discount.
  void header(const std::string& client, expr::Date date, bool credit, const char* discount = "0");
  // One line typed as on the screen: product looked up, quantity, price (default: the list's), line discount.
  std::uint32_t line(const std::string& product, const char* quantity, const char* discount = "0",
                     const char* bod = "1", const char* price = nullptr);

  std::vector<Header> headers();
  std::vector<Receivable> receivables(const std::string& client);
  std::string fvNumber();  // NUM_INI of "FV"

  std::unique_ptr<SalesInvoice> invoice;
};

}  // namespace orv::sales::testing
