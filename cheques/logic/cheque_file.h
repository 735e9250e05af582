// The workstation's cheque file: OrvBufCh.dbf with its index file
// OrvBufCx.cdx in the workstation's folder of the company (G_CAMINO +
// USERTERMIN), in the layout of the movement tables, erased and built
// afresh each time the register or the chronology screen opens, from the
// cheque movements of the account (tag "TipCodiNum", key prefix "CH": an
// index range, whatever the size of the account).
//
// - Register layout: one row per counterparty with cheques outstanding,
//   MONTO the sum of all its "CH" movements (cheques less their deposits
//   and payments), the other fields from its first cheque movement; tag
//   "CODIGO".
// - Chronology layout: one row per outstanding cheque, a cheque being a
//   counterparty's "CH" document (CODIGO + NUMERO: two drawers' cheques of
//   the same number are two cheques), MONTO its balance, the other fields
//   from its first movement; tags "CODIGONUME" (CODIGO+NUMERO) and
//   "VENCEBANC" (deposit date, then bank), the latter controlling.
// Rows whose sum is zero are not written. The file is opened exclusively:
// it belongs to one workstation.
#pragma once

#include <memory>
#include <string>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}
namespace orv::ui {
class Progress;
}

namespace orv::cheques {

enum class ChequeFileLayout { Register, Chronology };

class ChequeFile {
 public:
  // Builds the file from `movements` (a movement table of the kind; its
  // order, scope and position are put back afterwards).
  static tables::Result<std::unique_ptr<ChequeFile>> build(datastore::Session& s, tables::WorkArea& movements,
                                                          ChequeFileLayout layout, ui::Progress* meter = nullptr);
  ~ChequeFile();
  ChequeFile(const ChequeFile&) = delete;
  ChequeFile& operator=(const ChequeFile&) = delete;

  tables::WorkArea& area() { return area_; }
  ChequeFileLayout layout() const { return layout_; }

  // Register layout, after a series: adds `amount` to the counterparty's
  // row, or appends one (CODIGO, TIP "CH", MONTO); a row reaching zero is
  // deleted. The area is left on the row (eof when deleted).
  tables::Status addToCounterparty(const std::string& code, const expr::Number& amount);
  // Chronology layout, after a deposit: deletes the cheque's row; the order
  // stays "VENCEBANC". Ok when there was none.
  tables::Status removeCheque(const std::string& code, const std::string& number);

 private:
  ChequeFile(datastore::Session& s, tables::WorkArea& area, ChequeFileLayout layout)
      : s_(s), area_(area), layout_(layout) {}

  datastore::Session& s_;
  tables::WorkArea& area_;
  ChequeFileLayout layout_;
};

// The path texts of the file and its index: G_CAMINO + USERTERMIN + name.
std::string chequeFilePath(datastore::Session& s);
std::string chequeIndexPath(datastore::Session& s);

}  // namespace orv::cheques
