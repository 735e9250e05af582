// EDITAFACCM's logic: a posted purchase loaded back into the purchase
// invoice's values and line buffer (PurchaseInvoice: the same fields, lines
// and totals), corrected, and registered again by GRABACMPMOD.
//
//   auto edit = PurchaseEdit::open(s, headerRecno, true);  // record of OrvTrCmp
//   if (!edit) return;                                      // told
//   ... lines as on the purchase screen ...
//   PurchaseEditOutcome r = edit->GRABACMPMOD();            // one posting
//
// Loading: one buffer line per inventory transaction of the purchase (its
// stored type, number AND supplier: supplier numbers repeat across
// suppliers); the unit cost rebuilt from the stored net cost:
// round((COSTO_TOT / CANTIDAD) / ((1 - DSCTO/100) × (1 - DSCTITEM/100)), 2),
// the line cost round(cost × quantity × (1 - DSCTITEM/100), 2), except that
// a line whose rebuilt cost would not give back the stored net cost keeps
// one that does. The combined discount NDESCNET is set from DESC1 ... DESC3
// at once, so a re-post carries the discount the lines carry. MTIPO
// "Crédito" for "CC", "Contado" for "CE", MTIPOORIG the stored type.
//
// GRABACMPMOD is ONE posting of the journal: the old header's lock and the
// check that it is still the purchase loaded (else "... ya fue modificada
// en otra estación de trabajo" and nothing is written); the old
// transactions taken back with their effect on the stock rows and the new
// lines posted as the purchase posting posts them; the supplier price rows
// that record this purchase rewritten with its corrected lines, a row added
// for a supplier that has none for a product of the corrected purchase, and
// a row that recorded this purchase for a product it no longer holds from
// that supplier (a line deleted, the supplier changed) put back to the
// supplier's latest other purchase of the product, or deleted; on a stored
// credit purchase its own payable movement (type "CC", voucher "CC" +
// number) taken back from the supplier's CREDITO and running balances, and
// on a credit correction the new one added; the old header deleted and the
// corrected one appended (under the number as typed: it may be changed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "purchasing/logic/purchase_invoice.h"

namespace orv::purchasing {

inline constexpr const char* kPurchaseReplaced =
    " ya fue modificada en otra estación de trabajo: no se registró ningún cambio.";

struct PurchaseEditOutcome {
  bool posted = false;
  bool completesLater = false;
  bool replaced = false;          // another workstation corrected it first: nothing written
  std::uint32_t headerRecno = 0;  // the corrected header
  std::string numero;
  std::string tipo;
};

class PurchaseEdit {
 public:
  static std::unique_ptr<PurchaseEdit> open(datastore::Session& s, std::uint32_t headerRecno, bool privateValues);
  ~PurchaseEdit();
  PurchaseEdit(const PurchaseEdit&) = delete;
  PurchaseEdit& operator=(const PurchaseEdit&) = delete;

  PurchaseInvoice& invoice() { return *invoice_; }
  const std::string& storedNumber() const { return number_; }
  const std::string& storedType() const { return storedType_; }
  const std::string& storedSupplier() const { return storedSupplier_; }

  // The warehouse of a line: "1" to "4" ("Bodega debe ser 1,2,3 ó 4").
  bool warehouseLeft();
  // The number left: a short tone; refused while empty (no duplicate check).
  bool numberLeft();
  PurchaseEditOutcome GRABACMPMOD();

 private:
  explicit PurchaseEdit(datastore::Session& s) : s_(s) {}
  bool load(std::uint32_t headerRecno);

  datastore::Session& s_;
  bool privateValues_ = false;
  std::unique_ptr<PurchaseInvoice> invoice_;
  std::uint32_t headerRecno_ = 0;
  std::string number_, storedType_, storedSupplier_;
};

// The unit cost and line cost of a stored purchase line (see above).
struct RebuiltCost {
  expr::Number unitCost;
  expr::Number lineCost;
};
RebuiltCost rebuildCost(const expr::Number& netCost, const expr::Number& quantity, const expr::Number& lineDiscount,
                        const expr::Number& itemDiscount, const expr::Number& netDiscount);

// The script's edit (ABRECMPMOD opens it; the purchase line routines act on
// its invoice while it is open).
void setScriptPurchaseEdit(datastore::Session& s, std::unique_ptr<PurchaseEdit> edit);
PurchaseEdit* scriptPurchaseEdit(datastore::Session& s);

}  // namespace orv::purchasing
