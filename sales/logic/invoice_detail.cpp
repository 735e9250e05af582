// DETALLEFAC's logic: lines, totals and the values of the print.
#include "sales/logic/invoice_detail.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/product_lookup.h"
#include "sales/logic/sales_invoice.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::sales {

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

}  // namespace

std::unique_ptr<SalesDetail> SalesDetail::open(datastore::Session& s, std::uint32_t headerRecno) {
  std::unique_ptr<SalesDetail> d(new SalesDetail(s));
  s.rt.vars().pushScope();
  d->scoped_ = true;
  if (!d->load(headerRecno)) return nullptr;
  return d;
}

SalesDetail::~SalesDetail() {
  buffer_.reset();  // closed on leaving
  if (scoped_) s_.rt.vars().popScope();
}

Value SalesDetail::value(const char* name) const {
  const Value* v = s_.rt.vars().find(name);
  return v ? *v : Value();
}

bool SalesDetail::load(std::uint32_t headerRecno) {
  datastore::AreaKeeper keep(s_.ws);
  inventory::OpenedTable headers(s_, "ORVTRVTS", "ORVTRVTX", "Vtas");
  if (!headers.isOpen()) return false;
  WorkArea& h = headers.area();
  if (!h.goTo(headerRecno) || h.eof() || h.deleted()) {
    s_.ui.message("La factura ya no está en los libros: otra estación de trabajo la modificó.", "Atención.....",
                  ui::Icon::Stop);
    return false;
  }
  buffer_ = inventory::LineBuffer::create(s_);
  if (!buffer_) return false;
  auto& vars = s_.rt.vars();
  type_ = trimRight(text(h, "TIPO"));
  const std::string numero = text(h, "NUMERO");
  const std::string client = text(h, "CLIENTE");
  const Date issued = date(h, "EMISION");
  const Number p = number(h, "DSCTO");
  title_ = "Factura de Venta  " + type_ + trimRight(numero);
  term_ = type_ == "FE" ? kCashLabel : kCreditLabel;

  // The lines.
  inventory::OpenedTable products(s_, "ORVPROD", "ORVPRODX", "Prod");
  inventory::OpenedTable trans(s_, "ORVTRINV", "ORVTRINX", "TrIv");
  if (!trans.isOpen() || !trans.setOrder("TipoNumero")) return false;
  if (products.isOpen()) products.setOrder("Codigo");
  WorkArea& t = trans.area();
  const std::string key = datastore::padRight(type_, 2) + datastore::padRight(trimRight(numero), 8);
  Number gross, vat;
  auto hit = t.seek(Value(key));
  for (tables::Status st = tables::Status::ok(); hit && *hit && st && !t.eof(); st = t.skip(1)) {
    if (datastore::padRight(text(t, "TIPO"), 2) + datastore::padRight(trimRight(text(t, "NUMERO")), 8) != key) break;
    if (trimRight(text(t, "PROV_CLI")) != trimRight(client)) continue;
    inventory::BufferLine l;
    l.provCli = client;
    l.noParte = text(t, "NO_PARTE");
    l.descrip = text(t, "DESCRIP");
    l.cantidad = number(t, "CANTIDAD");
    l.iva = number(t, "IVA");
    l.bod = trimBoth(text(t, "BOD"));
    l.dsctItem = number(t, "DSCTITEM");
    l.costoTot = number(t, "COSTO_TOT");
    l.tipo = type_;
    l.numero = numero;
    l.fecTra = issued;
    l.dscto = p;
    const Number lineDiscount = number(t, "DSCTO");
    if (products.isOpen() && inventory::seekProductCode(products.area(), l.noParte)) {
      l.unidad = text(products.area(), "UNIDAD");
      l.civa = text(products.area(), "CIVA");
    }
    const Number keep = (kOne - lineDiscount / kHundred) * (kOne - l.dsctItem / kHundred);
    l.preciUni = l.cantidad.isZero() || keep.isZero() ? Number::fromScaled(0, 2)
                                                      : ((number(t, "PRECI_TOT") / l.cantidad) / keep).round(2);
    l.preciTot = (l.preciUni * l.cantidad * (kOne - l.dsctItem / kHundred)).round(2);
    gross = gross + l.preciTot;
    vat = vat + (l.preciTot * l.iva / kHundred * (kOne - lineDiscount / kHundred)).round(2);
    auto appended = buffer_->append(l);
    if (!appended) return false;
  }
  if (buffer_->isOpen()) buffer_->area().goTop();
  totals_.gross = gross.withScale(2);
  totals_.discountPercent = p;
  totals_.discount = (gross * p / kHundred).round(2).withScale(2);
  totals_.net = (gross - totals_.discount).withScale(2);
  totals_.vat = vat.withScale(2);
  totals_.total = (totals_.net + totals_.vat).withScale(2);

  // The values of the invoice print.
  auto declare = [&](const char* name, Value v) { vars.declarePrivate(name, std::move(v)); };
  std::string name = kClientNotRegistered, nit, address, phones, city;
  {
    inventory::OpenedTable parties(s_, "ORVCLNT", "ORVCLNTX", "Clie", true);
    if (parties.isOpen() && parties.setOrder("Codigo") && !trimBoth(client).empty()) {
      auto found = parties.area().seek(Value(accounts::codeKey(client)));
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
  declare("MTIPO", Value(term_));
  declare("MEMISION", Value(issued));
  declare("MVENCE", Value(date(h, "VENCE")));
  declare("MDIAS", Value(number(h, "DIAS")));
  declare("MCODIGO", Value(client));
  declare("MEMPRESA", Value(name));
  declare("MNIT", Value(nit));
  declare("MDIRECCION", Value(address));
  declare("MTELEFONOS", Value(phones));
  declare("MCIUDAD", Value(city));
  declare("MDSCTO", Value(p));
  declare("NDESCNET", Value(p));
  declare("MOBSERVAC", Value(text(h, "OBSERVAC")));
  declare("LANULA", Value(type_ == "AN"));
  declare("NTOTFAC", Value(totals_.gross));
  declare("NTOTDSC", Value(totals_.discount));
  declare("NFACNET", Value(totals_.net));
  declare("NTOTIVA", Value(totals_.vat));
  declare("NSUMFAC", Value(totals_.total));
  return true;
}

bool SalesDetail::print() {
  if (!buffer_ || !buffer_->isOpen()) return false;
  buffer_->area().goTop();
  return accounts::runPrintAction(s_, kDetailPrintAction);
}

}  // namespace orv::sales
