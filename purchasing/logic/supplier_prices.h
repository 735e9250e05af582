// The supplier price rows (OrvPrPrv, one per supplier and product: the
// supplier's latest purchase of the product) and their rebuild after a
// posting completed by the journal recovery.
//
// A purchase posting rewrites or appends the row of each of its products
// while it holds the product's stock row (so two live workstations never
// add two rows for one key), and touches it as "precio-proveedor" with the
// key supplier (8) + product (20). When a posting that died is completed
// later, another workstation may have added the row meanwhile; the rebuild
// then keeps the row of the supplier's latest purchase of the product (its
// transactions in the order they were posted) and marks the others deleted.
#pragma once

#include <string>

#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::purchasing {

inline constexpr const char* kSupplierPriceRebuildKind = "precio-proveedor";

// The key of a supplier's row for a product.
std::string supplierPriceKey(const std::string& supplier, const std::string& product);

tables::Status rebuildSupplierPrice(datastore::Session& s, const std::string& key);

// Registers the rebuild (the purchase routines register it too).
void registerPurchaseRebuilds(datastore::Session& s);

}  // namespace orv::purchasing
