// One row of the inventory transactions OrvTrInv as the inventory reads it,
// with the field positions resolved once per work area (the recomputation
// and the company check read a million rows).
#pragma once

#include <cstdint>
#include <string>

#include "expr/value.h"

namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

struct Transaction {
  std::uint32_t recno = 0;
  std::string provCli;
  std::string noParte;   // as stored, blank-padded
  std::string descrip;
  std::string tipo;
  std::string numero;
  expr::Date fecTra;
  expr::Number cantidad;
  expr::Number costoTot;
  expr::Number preciTot;
  expr::Number dscto;
  expr::Number dsctItem;
  std::string bod;
  expr::Number qexist;
  expr::Number vexist;
  std::string fecSys;
  std::string horSys;
};

class TransactionFields {
 public:
  explicit TransactionFields(const tables::WorkArea& area);
  bool complete() const { return complete_; }
  Transaction read(const tables::WorkArea& area) const;
  // Only the product code of the current record.
  std::string code(const tables::WorkArea& area) const;

  int costoTot() const { return costoTot_; }
  int qexist() const { return qexist_; }
  int vexist() const { return vexist_; }

 private:
  int provCli_, noParte_, descrip_, tipo_, numero_, fecTra_, cantidad_, costoTot_, preciTot_, dscto_, dsctItem_,
      bod_, qexist_, vexist_, fecSys_, horSys_;
  bool complete_ = true;
};

}  // namespace orv::inventory
