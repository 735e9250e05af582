// What the production tests share: the inventory tests' company with a
// compound product P = 2 C1 + 0.5 C2 and its components in stock in
// warehouse 1 (C1 10 at 3.00, C2 3 at 10.00), the shipped scripts, and
// readers of the orders and the sequence.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "inventory_fixture.h"
#include "production/logic/production_order.h"
#include "shipped_scripts.h"

namespace orv::production::testing {

using inventory::testing::D;
using inventory::testing::N;

class ProductionTest : public inventory::testing::InventoryTest {
 protected:
  ProductionTest();

  // A product with the compound mark and its component list.
  void addCompound(const std::string& code, const std::string& name,
                   const std::vector<std::pair<std::string, const char*>>& components);
  std::unique_ptr<ProductionOrder> openOrder();
  // An order of `quantity` of P from warehouse 1 into warehouse 2, dated 01-02-2024.
  OrderInput order(const char* quantity, const std::string& product = "P");
  // The number the next order would get.
  std::string nextNumber();
  // The rows of kbProduc as "ORDEN_PROD|NO_PARTE|CANT_OP|CANT_PR".
  std::vector<std::string> orders();

  Scripts scripts{*s};
};

}  // namespace orv::production::testing
