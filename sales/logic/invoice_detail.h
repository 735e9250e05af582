// DETALLEFAC's logic: the read-only detail of a posted sales invoice (the
// current record of the query's headers): its lines loaded into the line
// buffer made afresh, the totals, and the values the invoice print "13001"
// reads, in a scope of their own released when the detail goes.
//
// Lines: one per inventory transaction of the invoice (type, number and
// client of the header): PRECI_UNI := round((PRECI_TOT / CANTIDAD) / ((1 -
// DSCTO/100) × (1 - DSCTITEM/100)), 2) (0 for quantity 0), PRECI_TOT :=
// round(PRECI_UNI × CANTIDAD × (1 - DSCTITEM/100), 2); the class and unit
// from the product. Totals: G = Σ PRECI_TOT, V = Σ round(PRECI_TOT × IVA /
// 100 × (1 - DSCTO/100), 2), P = the header's DSCTO; discount round(G × P /
// 100, 2), net G − discount, total net + V.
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

namespace orv::sales {

inline constexpr const char* kDetailPrintAction = "13001";

using DetailTotals = inventory::PostedTotals;

class SalesDetail {
 public:
  // Over record `headerRecno` of the sales headers (opened afresh).
  // nullptr after a message when the record or the buffer is unavailable.
  static std::unique_ptr<SalesDetail> open(datastore::Session& s, std::uint32_t headerRecno);
  ~SalesDetail();
  SalesDetail(const SalesDetail&) = delete;
  SalesDetail& operator=(const SalesDetail&) = delete;

  inventory::LineBuffer& buffer() { return *buffer_; }
  const DetailTotals& totals() const { return totals_; }
  const std::string& title() const { return title_; }  // "Factura de Venta  " + type + number
  const std::string& type() const { return type_; }
  const std::string& termLabel() const { return term_; }  // "Contado" for "FE", else "Crédito"
  // A value of the detail's scope (MNUMERO, MEMPRESA, NTOTFAC ...).
  expr::Value value(const char* name) const;

  // "&Imprimir": print action "13001" over the buffer; true when printed.
  bool print();

 private:
  explicit SalesDetail(datastore::Session& s) : s_(s) {}
  bool load(std::uint32_t headerRecno);

  datastore::Session& s_;
  bool scoped_ = false;
  std::unique_ptr<inventory::LineBuffer> buffer_;
  DetailTotals totals_;
  std::string title_, type_, term_;
};

}  // namespace orv::sales
