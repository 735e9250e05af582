// Reading OrvTrInv rows by field position.
#include "inventory/logic/transaction.h"

#include "tables/work_area.h"

namespace orv::inventory {

TransactionFields::TransactionFields(const tables::WorkArea& a) {
  auto pos = [&](const char* name) {
    const int p = a.fieldPos(name);
    if (p < 0) complete_ = false;
    return p;
  };
  provCli_ = pos("PROV_CLI");
  noParte_ = pos("NO_PARTE");
  descrip_ = pos("DESCRIP");
  tipo_ = pos("TIPO");
  numero_ = pos("NUMERO");
  fecTra_ = pos("FEC_TRA");
  cantidad_ = pos("CANTIDAD");
  costoTot_ = pos("COSTO_TOT");
  preciTot_ = pos("PRECI_TOT");
  dscto_ = pos("DSCTO");
  dsctItem_ = pos("DSCTITEM");
  bod_ = pos("BOD");
  qexist_ = pos("QEXIST");
  vexist_ = pos("VEXIST");
  fecSys_ = pos("FEC_SYS");
  horSys_ = pos("HOR_SYS");
}

namespace {

std::string txt(const tables::WorkArea& a, int pos) {
  if (pos < 0) return {};
  auto v = a.get(pos);
  return (v && v->isText()) ? v->text() : std::string();
}

expr::Number num(const tables::WorkArea& a, int pos) {
  if (pos < 0) return {};
  auto v = a.get(pos);
  return (v && v->isNumber()) ? v->number() : expr::Number();
}

expr::Date dat(const tables::WorkArea& a, int pos) {
  if (pos < 0) return {};
  auto v = a.get(pos);
  return (v && v->isDate()) ? v->date() : expr::Date();
}

}  // namespace

Transaction TransactionFields::read(const tables::WorkArea& a) const {
  Transaction t;
  t.recno = a.recno();
  t.provCli = txt(a, provCli_);
  t.noParte = txt(a, noParte_);
  t.descrip = txt(a, descrip_);
  t.tipo = txt(a, tipo_);
  t.numero = txt(a, numero_);
  t.fecTra = dat(a, fecTra_);
  t.cantidad = num(a, cantidad_);
  t.costoTot = num(a, costoTot_);
  t.preciTot = num(a, preciTot_);
  t.dscto = num(a, dscto_);
  t.dsctItem = num(a, dsctItem_);
  t.bod = txt(a, bod_);
  t.qexist = num(a, qexist_);
  t.vexist = num(a, vexist_);
  t.fecSys = txt(a, fecSys_);
  t.horSys = txt(a, horSys_);
  return t;
}

std::string TransactionFields::code(const tables::WorkArea& a) const { return txt(a, noParte_); }

}  // namespace orv::inventory
