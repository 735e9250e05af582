// The scratch movements of a production order (PdtInv, the structure of
// OrvTrInv): reading what the scripts prepared, checking it before it is
// posted, and CONTRPRTOP, the scripts' copy of the product's entries into
// the entry warehouse.
//
// A production consumes components ("SA", exits from their warehouse) and
// puts the product into stock ("EN", entries). The check refuses, naming
// the movement and the problem:
// - nothing prepared, or no exit or no entry at all;
// - a type other than "SA" and "EN";
// - an unknown product, a code longer than the stock tables hold;
// - a quantity of zero or less;
// - a warehouse that is not one of "1" ... "9", "0";
// - an exit of a product that is not a component of the one produced, an
//   entry of another product than the one produced;
// - a number other than the order's, an empty date;
// - entries that add up to more than the production limit.
// Whether the exit warehouses hold enough is checked again under the
// stock rows' locks when the order is posted (production_order.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expr/value.h"
#include "inventory/logic/components.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::production {

struct ScratchMovement {
  std::uint32_t recno = 0;
  std::string tipo;
  std::string numero;
  std::string noParte;
  std::string provCli;
  std::string descrip;
  expr::Date fecTra;
  expr::Number cantidad;
  expr::Number costoTot;
  expr::Number iva;
  std::string bod;
  std::string ordenProd;
  bool trnsf = false;
};

// The rows of the scratch table that are not deleted, in the order they
// were appended.
std::vector<ScratchMovement> readScratch(tables::WorkArea& scratch);

struct ScratchCheck {
  std::string product;                            // the code produced
  std::string number;                             // the order's number
  std::vector<inventory::Component> components;   // of the product
  expr::Number limit;                             // the production limit
};

// The problems found, each a line for the user ("" problems: none).
// `products` is an OrvProd area (order Codigo); its position changes.
std::vector<std::string> checkScratch(const std::vector<ScratchMovement>& moves, const ScratchCheck& check,
                                      tables::WorkArea& products);

// CONTRPRTOP(): walks a snapshot of the scratch movements in their order
// (TIPO+NUMERO) from the first one on, as long as their type is "EN", and
// appends a copy of each as an entry ("EN") into warehouse
// `entryWarehouse` with TRNSF true, copying PROV_CLI, NO_PARTE, DESCRIP,
// NUMERO, FEC_TRA, ORDEN_PROD, CANTIDAD, COSTO_TOT, IVA, FEC_SYS and
// HOR_SYS. The copies are not walked again. How many were appended; the
// scratch area is left on its first movement.
tables::Result<int> CONTRPRTOP(tables::WorkArea& scratch, const std::string& entryWarehouse);

}  // namespace orv::production
