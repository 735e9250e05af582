// DETALLFCMP's logic: the read-only detail of a posted purchase (a record
// of OrvTrCmp): its lines loaded into the line buffer made afresh, the
// totals, and the values the purchase print "13002" reads, in a scope of
// their own released when the detail goes.
//
// Lines: one per inventory transaction of the purchase (type, number and
// supplier of the header): PRECI_UNI := round((COSTO_TOT / CANTIDAD) / ((1
// - DSCTO/100) × (1 - DSCTITEM/100)), 2) (0 for quantity 0), PRECI_TOT :=
// round(PRECI_UNI × CANTIDAD × (1 - DSCTITEM/100), 2). Totals: G = Σ
// PRECI_TOT, V = Σ round(PRECI_TOT × IVA / 100 × (1 - DSCTO/100), 2), D =
// the combined discount of DESC1 ... DESC3 (not rounded); discount round(G
// × D / 100, 2), net G − discount, total net + V.
//
// Values for the print: MNUMERO MTIPO ("Crédito"/"Contado") MEMISION
// MVENCE MDIAS MCODIGO MEMPRESA MNIT MDIRECCION MTELEFONOS MCIUDAD MDESC1
// MDESC2 MDESC3 MDSCTO (D) MOBSERVAC, NTOTFAC NTOTDSC NFACNET NTOTIVA
// NSUMFAC; the lines in the area "Buffer".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "expr/value.h"
#include "inventory/logic/posted_document.h"

namespace orv::datastore {
struct Session;
}
namespace orv::inventory {
class LineBuffer;
}

namespace orv::purchasing {

inline constexpr const char* kPurchasePrintAction = "13002";

using PurchaseDetailTotals = inventory::PostedTotals;

class PurchaseDetail {
 public:
  static std::unique_ptr<PurchaseDetail> open(datastore::Session& s, std::uint32_t headerRecno);
  ~PurchaseDetail();
  PurchaseDetail(const PurchaseDetail&) = delete;
  PurchaseDetail& operator=(const PurchaseDetail&) = delete;

  inventory::LineBuffer& buffer() { return *buffer_; }
  const PurchaseDetailTotals& totals() const { return totals_; }
  const std::string& title() const { return title_; }  // "Factura de Compra  " + type + number
  const std::string& termLabel() const { return term_; }
  expr::Value value(const char* name) const;
  // "&Imprimir": print action "13002"; true when printed.
  bool print();

 private:
  explicit PurchaseDetail(datastore::Session& s) : s_(s) {}
  bool load(std::uint32_t headerRecno);

  datastore::Session& s_;
  bool scoped_ = false;
  std::unique_ptr<inventory::LineBuffer> buffer_;
  PurchaseDetailTotals totals_;
  std::string title_, term_;
};

}  // namespace orv::purchasing
