// DETALLFCMP's logic: lines, totals and the values of the print.
#include "purchasing/logic/purchase_detail.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/product_lookup.h"
#include "purchasing/logic/purchase_invoice.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::purchasing {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Date;
using expr::Number;
using expr::Value;
using tables::WorkArea;

namespace {

const Number kHundred = Number::fromInt(100);
const Number kOne = Number::fromInt(1);

std::string text(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

Number number(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isNumber()) ? v->number() : Number();
}

Date date(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isDate()) ? v->date() : Date();
}

std::string docKey(const std::string& tipo, const std::string& numero) {
  return datastore::padRight(trimRight(tipo), 2) + datastore::padRight(trimRight(numero), 8);
}

}  // namespace

std::unique_ptr<PurchaseDetail> PurchaseDetail::open(datastore::Session& s, std::uint32_t headerRecno) {
  std::unique_ptr<PurchaseDetail> d(new PurchaseDetail(s));
  s.rt.vars().pushScope();
  d->scoped_ = true;
  if (!d->load(headerRecno)) return nullptr;
  return d;
}

PurchaseDetail::~PurchaseDetail() {
  buffer_.reset();
  if (scoped_) s_.rt.vars().popScope();
}

Value PurchaseDetail::value(const char* name) const {
  const Value* v = s_.rt.vars().find(name);
  return v ? *v : Value();
}

bool PurchaseDetail::load(std::uint32_t headerRecno) {
  datastore::AreaKeeper keep(s_.ws);
  inventory::OpenedTable headers(s_, "ORVTRCMP", "ORVTRCMX", "Cmps");
  if (!headers.isOpen()) return false;
  WorkArea& h = headers.area();
  if (!h.goTo(headerRecno) || h.eof() || h.deleted()) {
    s_.ui.message("La factura ya no está en los libros: otra estación de trabajo la modificó.", "Atención.....",
                  ui::Icon::Stop);
    return false;
  }
  buffer_ = inventory::LineBuffer::create(s_);
  if (!buffer_) return false;
  const std::string type = trimRight(text(h, "TIPO"));
  const std::string numero = text(h, "NUMERO");
  const std::string supplier = text(h, "PROVEED");
  const Date issued = date(h, "EMISION");
  const Number d1 = number(h, "DESC1"), d2 = number(h, "DESC2"), d3 = number(h, "DESC3");
  const Number d = (kOne - (kOne - d1 / kHundred) * (kOne - d2 / kHundred) * (kOne - d3 / kHundred)) * kHundred;
  title_ = "Factura de Compra  " + type + trimRight(numero);
  term_ = type == "CC" ? kCreditLabel : kCashLabel;

  inventory::OpenedTable products(s_, "ORVPROD", "ORVPRODX", "Prod");
  inventory::OpenedTable trans(s_, "ORVTRINV", "ORVTRINX", "TrIv");
  if (!trans.isOpen() || !trans.setOrder("TipoNumero")) return false;
  if (products.isOpen()) products.setOrder("Codigo");
  WorkArea& t = trans.area();
  const std::string key = docKey(type, numero);
  Number gross, vat;
  auto hit = t.seek(Value(key));
  for (tables::Status st = tables::Status::ok(); hit && *hit && st && !t.eof(); st = t.skip(1)) {
    if (docKey(text(t, "TIPO"), text(t, "NUMERO")) != key) break;
    if (trimRight(text(t, "PROV_CLI")) != trimRight(supplier)) continue;
    inventory::BufferLine l;
    l.provCli = supplier;
    l.noParte = text(t, "NO_PARTE");
    l.descrip = text(t, "DESCRIP");
    l.cantidad = number(t, "CANTIDAD");
    l.iva = number(t, "IVA");
    l.bod = trimBoth(text(t, "BOD"));
    l.dsctItem = number(t, "DSCTITEM");
    l.tipo = type;
    l.numero = numero;
    l.fecTra = issued;
    l.dscto = d;
    const Number lineDiscount = number(t, "DSCTO");
    if (products.isOpen() && inventory::seekProductCode(products.area(), l.noParte)) {
      l.unidad = text(products.area(), "UNIDAD");
      l.civa = text(products.area(), "CIVA");
    }
    const Number keep = (kOne - lineDiscount / kHundred) * (kOne - l.dsctItem / kHundred);
    l.preciUni = l.cantidad.isZero() || keep.isZero() ? Number::fromScaled(0, 2)
                                                      : ((number(t, "COSTO_TOT") / l.cantidad) / keep).round(2);
    l.preciTot = (l.preciUni * l.cantidad * (kOne - l.dsctItem / kHundred)).round(2);
    l.costoTot = l.preciTot;
    gross = gross + l.preciTot;
    vat = vat + (l.preciTot * l.iva / kHundred * (kOne - lineDiscount / kHundred)).round(2);
    auto appended = buffer_->append(l);
    if (!appended) return false;
  }
  if (buffer_->isOpen()) buffer_->area().goTop();
  totals_.gross = gross.withScale(2);
  totals_.discountPercent = d;
  totals_.discount = (gross * d / kHundred).round(2).withScale(2);
  totals_.net = (gross - totals_.discount).withScale(2);
  totals_.vat = vat.withScale(2);
  totals_.total = (totals_.net + totals_.vat).withScale(2);

  auto& vars = s_.rt.vars();
  auto declare = [&](const char* name, Value v) { vars.declarePrivate(name, std::move(v)); };
  std::string name = kSupplierNotRegistered, nit, address, phones, city;
  {
    inventory::OpenedTable parties(s_, "ORVCLNT", "ORVCLNTX", "Prov", true);
    if (parties.isOpen() && parties.setOrder("Codigo") && !trimBoth(supplier).empty()) {
      auto found = parties.area().seek(Value(accounts::codeKey(supplier)));
      if (found && *found) {
        WorkArea& c = parties.area();
        name = text(c, "EMPRESA");
        nit = text(c, "NIT");
        address = text(c, "DIRECCION");
        phones = text(c, "TELEFONOS");
        city = text(c, "CIUDAD");
      }
    }
  }
  declare("MNUMERO", Value(numero));
  declare("MTIPOFAC", Value(type));
  declare("MTIPO", Value(term_));
  declare("MEMISION", Value(issued));
  declare("MVENCE", Value(date(h, "VENCE")));
  declare("MDIAS", Value(number(h, "DIAS")));
  declare("MCODIGO", Value(supplier));
  declare("MEMPRESA", Value(name));
  declare("MNIT", Value(nit));
  declare("MDIRECCION", Value(address));
  declare("MTELEFONOS", Value(phones));
  declare("MCIUDAD", Value(city));
  declare("MDESC1", Value(d1));
  declare("MDESC2", Value(d2));
  declare("MDESC3", Value(d3));
  declare("MDSCTO", Value(d));
  declare("MOBSERVAC", Value(text(h, "OBSERVAC")));
  declare("NTOTFAC", Value(totals_.gross));
  declare("NTOTDSC", Value(totals_.discount));
  declare("NFACNET", Value(totals_.net));
  declare("NTOTIVA", Value(totals_.vat));
  declare("NSUMFAC", Value(totals_.total));
  return true;
}

bool PurchaseDetail::print() {
  if (!buffer_ || !buffer_->isOpen()) return false;
  buffer_->area().goTop();
  return accounts::runPrintAction(s_, kPurchasePrintAction);
}

}  // namespace orv::purchasing
