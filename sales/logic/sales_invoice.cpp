// The sales invoice being entered: tables, values, line rules, totals.
#include "sales/logic/sales_invoice.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/stock_row.h"
#include "numbering/logic/document_sequences.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::sales {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Date;
using expr::Number;
using expr::Value;
using inventory::blanks;
using inventory::BufferLine;
using inventory::fieldNumber;
using inventory::fieldText;
using inventory::padded;
using inventory::zero;
using tables::WorkArea;

namespace {

const Number kHundred = Number::fromInt(100);
const Number kOne = Number::fromInt(1);

const char* const kBaseNames[4] = {"MIBASE_A", "MIBASE_B", "MIBASE_C", "MIBASE_D"};
const char* const kVatNames[4] = {"MTIVA_A", "MTIVA_B", "MTIVA_C", "MTIVA_D"};
const char* const kStockNames[10] = {"MSLDBOD1", "MSLDBOD2", "MSLDBOD3", "MSLDBOD4", "MSLDBOD5",
                                     "MSLDBOD6", "MSLDBOD7", "MSLDBOD8", "MSLDBOD9", "MSLDBOD0"};

}  // namespace

Number netDiscount(const Number& headerDiscount) {
  return ((kOne - (kOne - headerDiscount / kHundred)) * kHundred).round(3);
}

Number lineTotal(const Number& quantity, const Number& price, const Number& discount) {
  return (quantity * price * (kOne - discount / kHundred)).round(2);
}

// --- opening and closing -------------------------------------------------------

std::unique_ptr<SalesInvoice> SalesInvoice::open(datastore::Session& s, bool privateValues) {
  if (!numbering::ALERTDOC(s)) return nullptr;
  std::unique_ptr<SalesInvoice> inv(new SalesInvoice(s));
  inv->useScope(privateValues);
  inv->buffer_ = inventory::LineBuffer::create(s);
  if (!inv->buffer_) return nullptr;
  if (!inv->openTables()) return nullptr;
  inv->entry_ = std::make_unique<inventory::LineEntry>(s, *inv->buffer_, *inv);
  inv->declareValues();
  inv->INICIVTA();
  return inv;
}

SalesInvoice::~SalesInvoice() {
  entry_.reset();
  buffer_.reset();
  inventory::closeDocumentTables(s_, {&headersAlias_, &stockAlias_, &productsAlias_, &clientsAlias_});
}

bool SalesInvoice::openTables() {
  return inventory::openDocumentTables(s_,
                                       {
                                           {"ORVCLNT", "ORVCLNTX", "Clie", "Codigo", "DPTO = \"CLIE\"", &clientsAlias_},
                                           {"ORVPROD", "ORVPRODX", "Prod", "Codigo", nullptr, &productsAlias_},
                                           {"ORVACINV", "ORVACIX1", "AcIn", "AcNoParte", nullptr, &stockAlias_},
                                           {"ORVTRVTS", "ORVTRVTX", "Vtas", "TipoNumero", nullptr, &headersAlias_},
                                       });
}

WorkArea* SalesInvoice::clients() { return s_.ws.find(clientsAlias_); }
WorkArea* SalesInvoice::products() { return s_.ws.find(productsAlias_); }
WorkArea* SalesInvoice::stockRows() { return s_.ws.find(stockAlias_); }
WorkArea* SalesInvoice::headers() { return s_.ws.find(headersAlias_); }

void SalesInvoice::declareValues() {
  // The header values, blank, one per field of the sales headers (the
  // field buffers of the table), then the screen's own.
  declareFieldValues(headers());
  declare("MCODIGO", blanks(8));
  declare("MEMPRESA", blanks(40));
  declare("MNIT", blanks(15));
  declare("MDIRECCION", blanks(30));
  declare("MTELEFONOS", blanks(17));
  declare("MCIUDAD", blanks(20));
  declare("CPRECIO", Value(std::string("A")));
  declare("LANULA", Value(false));
  declare("LINV", Value(true));
  declare("MNO_PARTE", blanks(20));
  declare("MDESCRIP", blanks(40));
  declare("MCIVA", blanks(1));
  declare("MBOD", Value(std::string("1")));
  declare("MUNIDAD", blanks(15));
  for (const char* name : {"MCANTIDAD", "MPRECI_UNI", "MDSCTITEM", "MCOSTO_PRM", "NTOTRENGL"}) declare(name, zero(2));
  for (const char* name : kStockNames) declare(name, zero(2));
  for (const char* name : {"NDESCNET", "NSUMPROD", "NTOTFAC", "NTOTDSC", "NFACNET", "NTOTIVA", "NSUMFAC", "NIVARENGL"})
    declare(name, zero(2));
  declare("CFUNCION", Value(std::string("VENTAS001")));
  declare("CALICLIE", Value(clientsAlias_));
  declare("CALIINV", Value(productsAlias_));
  declare("CALIACIN", Value(stockAlias_));
  declare("CALIVTAS", Value(headersAlias_));
}

// --- header --------------------------------------------------------------------

bool SalesInvoice::credit() const {
  return datastore::upperAscii(trimBoth(text("MTIPO"))).rfind("CR", 0) == 0;
}

std::string SalesInvoice::typeCode() const { return credit() ? "FC" : "FE"; }

bool SalesInvoice::annulled() const { return logical("LANULA"); }

std::string SalesInvoice::clientCode() const { return trimBoth(text("MCODIGO")); }

bool SalesInvoice::numberInBooks(const std::string& number) {
  WorkArea* h = headers();
  if (!h || trimBoth(number).empty()) return false;
  const int order = h->order();
  const std::uint32_t recno = h->recno();
  const bool atEnd = h->eof();
  bool used = false;
  if (h->setOrder("NumTipo")) {
    auto hit = h->seek(Value(padded(number, 8)));
    used = hit && *hit;
  }
  h->setOrder(order);
  if (atEnd) {
    if (h->goBottom()) h->skip(1);
  } else {
    h->goTo(recno);
  }
  return used;
}

bool SalesInvoice::CHECKNUMFAC() {
  const std::string typed = text("MNUMERO");
  if (!numberInBooks(typed)) return true;
  s_.ui.tones({{3000, 60}});
  s_.ui.message("Factura " + trimBoth(typed) + " ya emitida", "Atención......", ui::Icon::Stop);
  set("MNUMERO", Value(initialNumber_));
  return false;
}

bool SalesInvoice::dateLeft() {
  if (date("MEMISION").isEmpty()) return false;
  return ACTUABUFFV();
}

void SalesInvoice::loadClientDisplay(bool found) {
  WorkArea* c = clients();
  if (!found || !c) {
    set("MEMPRESA", Value(padded(kClientNotRegistered, 40)));
    for (const char* name : {"MNIT", "MDIRECCION", "MTELEFONOS", "MCIUDAD"}) set(name, Value(std::string()));
    return;
  }
  set("MEMPRESA", Value(fieldText(*c, "EMPRESA")));
  set("MNIT", Value(fieldText(*c, "NIT")));
  set("MDIRECCION", Value(fieldText(*c, "DIRECCION")));
  set("MTELEFONOS", Value(fieldText(*c, "TELEFONOS")));
  set("MCIUDAD", Value(fieldText(*c, "CIUDAD")));
}

bool SalesInvoice::clientLeft() {
  WorkArea* c = clients();
  if (!c) return false;
  auto seekCode = [&](const std::string& code) {
    if (trimBoth(code).empty()) return false;
    auto hit = c->seek(Value(accounts::codeKey(code)));
    return hit && *hit;
  };
  std::string code = expr::utf8::toUpper(text("MCODIGO"));  // the field's "@!"
  bool found = seekCode(code);
  if (!found && s_.rt.functions().contains("KBCONTRA")) {
    datastore::AreaKeeper keep(s_.ws);
    s_.rt.call("KBCONTRA", {Value(std::string("MCODIGO"))});
    code = text("MCODIGO");
    found = seekCode(code);
  }
  loadClientDisplay(found);
  if (found) {
    clientDays_ = fieldNumber(*c, "DIAS");
    std::string list = datastore::upperAscii(trimBoth(fieldText(*c, "PRECIO")));
    set("CPRECIO", Value(list.empty() ? std::string("A") : list));
    set("MCODIGO", Value(fieldText(*c, "CODIGO")));
    if (credit()) {
      set("MDIAS", Value(clientDays_));
      daysLeft();
    }
  } else {
    set("MCODIGO", blanks(8));
  }
  ACTUABUFFV();
  if (!found) return false;
  entry_->headerCompleted();
  return true;
}

void SalesInvoice::paymentChosen(const std::string& label) {
  const bool wasCredit = credit();
  set("MTIPO", Value(label));
  if (credit()) {
    if (!wasCredit) set("MDIAS", Value(clientDays_));
    daysLeft();
  } else {
    set("MDIAS", zero(0));
    set("MVENCE", Value(date("MEMISION")));
  }
  if (wasCredit != credit()) ACTUABUFFV();
}

void SalesInvoice::daysLeft() {
  const Date issued = date("MEMISION");
  if (issued.isEmpty()) return;
  set("MVENCE", Value(issued.plusDays(static_cast<int>(number("MDIAS").toInt()))));
}

void SalesInvoice::discountLeft() {
  set("NDESCNET", Value(netDiscount(number("MDSCTO"))));
  ACTUABUFFV();
  recomputeTotals();
}

bool SalesInvoice::priceListLeft() {
  const std::string list = datastore::upperAscii(trimBoth(text("CPRECIO")));
  if (list.size() != 1 || list[0] < 'A' || list[0] > 'D') return false;
  set("CPRECIO", Value(list));
  return true;
}

std::optional<inventory::HeaderValues> SalesInvoice::header() const {
  return inventory::HeaderValues{text("MCODIGO"), typeCode(), date("MEMISION"), netDiscount(number("MDSCTO"))};
}

bool SalesInvoice::hasParty() const { return !clientCode().empty(); }

bool SalesInvoice::ACTUABUFFV() {
  set("NDESCNET", Value(netDiscount(number("MDSCTO"))));
  return entry_->synchronise();
}

// --- line ----------------------------------------------------------------------

bool SalesInvoice::productLeft() {
  WorkArea* p = products();
  if (!p) return false;
  const std::string typed = expr::utf8::toUpper(text("MNO_PARTE"));  // the field's "@!"
  const std::string code = inventory::BUSCACLINV(s_, *p, typed, inventory::runtimePicker(s_));
  if (code.empty()) {
    set("MNO_PARTE", blanks(20));
    return false;
  }
  set("MNO_PARTE", Value(code));
  if (trimRight(code) != trimRight(loadedProduct_)) {
    set("MDESCRIP", Value(fieldText(*p, "DESCRIP")));
    set("MIVA", Value(fieldNumber(*p, "IVA")));
    set("MCIVA", Value(fieldText(*p, "CIVA")));
    set("MUNIDAD", Value(fieldText(*p, "UNIDAD")));
    const std::string list = datastore::upperAscii(trimBoth(text("CPRECIO")));
    const bool known = list.size() == 1 && list[0] >= 'A' && list[0] <= 'D';
    set("MPRECI_UNI", Value(known ? fieldNumber(*p, ("PRECIO_" + list).c_str()) : zero(2).number()));
    loadedProduct_ = code;
  }
  // The average cost and the stock of the ten warehouses.
  Number cost;
  std::array<Number, 10> stock{};
  if (WorkArea* acum = stockRows()) {
    const std::uint32_t recno = acum->recno();
    auto hit = acum->seek(Value(inventory::productKey(code)));
    if (hit && *hit) {
      const inventory::StockRow row = inventory::StockRowFields(*acum).read(*acum);
      cost = row.cstPromd;
      for (std::size_t i = 0; i < stock.size(); ++i) stock[i] = row.bod[i];
    }
    if (recno) acum->goTo(recno);
  }
  set("MCOSTO_PRM", Value(cost));
  for (std::size_t i = 0; i < stock.size(); ++i) set(kStockNames[i], Value(stock[i]));
  return true;
}

bool SalesInvoice::warehouseLeft() { return inventory::CHECKLASBOD(s_, text("MBOD")); }

bool SalesInvoice::CHECSTKBOD() {
  const int bod = inventory::warehouseIndex(trimBoth(text("MBOD")));
  if (bod < 0) return true;
  if (number("MCANTIDAD").compare(number(kStockNames[bod])) > 0) {
    s_.ui.tones({{3000, 60}});
    s_.ui.message(kOverStock, "Atención.....", ui::Icon::Warning);
  }
  return true;
}

std::array<Number, 10> SalesInvoice::stockPanel() const {
  std::array<Number, 10> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = number(kStockNames[i]);
  return out;
}

void SalesInvoice::clearLine() {
  set("MNO_PARTE", blanks(20));
  set("MDESCRIP", blanks(40));
  set("MUNIDAD", blanks(15));
  set("MCIVA", blanks(1));
  for (const char* name : {"MIVA", "MCANTIDAD", "MPRECI_UNI", "MDSCTITEM", "MCOSTO_PRM", "NTOTRENGL"})
    set(name, zero(2));
  set("MBOD", Value(std::string("1")));
  for (const char* name : kStockNames) set(name, zero(2));
  loadedProduct_.clear();
}

void SalesInvoice::loadLine(const BufferLine& l) {
  set("MNO_PARTE", Value(padded(l.noParte, 20)));
  set("MDESCRIP", Value(padded(l.descrip, 40)));
  set("MIVA", Value(l.iva));
  set("MCIVA", Value(padded(l.civa, 1)));
  set("MBOD", Value(padded(l.bod, 1)));
  set("MCANTIDAD", Value(l.cantidad));
  set("MUNIDAD", Value(padded(l.unidad, 15)));
  set("MPRECI_UNI", Value(l.preciUni));
  set("MDSCTITEM", Value(l.dsctItem));
  loadedProduct_ = l.noParte;
  // The cost and the stock panel of the product.
  set("MCOSTO_PRM", Value(l.cantidad.isZero() ? Number() : (l.costoTot / l.cantidad).round(6)));
  if (WorkArea* acum = stockRows()) {
    const std::uint32_t recno = acum->recno();
    auto hit = acum->seek(Value(inventory::productKey(l.noParte)));
    const bool found = hit && *hit;
    const inventory::StockRow row = found ? inventory::StockRowFields(*acum).read(*acum) : inventory::StockRow{};
    if (found) set("MCOSTO_PRM", Value(row.cstPromd));
    for (std::size_t i = 0; i < 10; ++i) set(kStockNames[i], Value(row.bod[i]));
    if (recno) acum->goTo(recno);
  }
}

std::optional<BufferLine> SalesInvoice::composeLine() {
  const std::string code = trimBoth(text("MNO_PARTE"));
  if (code.empty()) {
    ui::PARE(s_.ui, "Debe indicar el producto de la línea.");
    return std::nullopt;
  }
  WorkArea* p = products();
  if (!p || !inventory::seekProductCode(*p, code)) {
    ui::PARE(s_.ui, "Producto no registrado: " + code);
    return std::nullopt;
  }
  if (!inventory::CHECKLASBOD(s_, text("MBOD"))) return std::nullopt;
  const Number quantity = number("MCANTIDAD");
  const Number total = lineTotal(quantity, number("MPRECI_UNI"), number("MDSCTITEM"));
  set("NTOTRENGL", Value(total));
  BufferLine l;
  l.provCli = text("MCODIGO");
  l.noParte = text("MNO_PARTE");
  l.descrip = text("MDESCRIP");
  l.tipo = typeCode();
  l.numero = text("MNUMERO");
  l.fecTra = date("MEMISION");
  l.bod = trimBoth(text("MBOD"));
  l.civa = text("MCIVA");
  l.iva = number("MIVA");
  l.dscto = netDiscount(number("MDSCTO"));
  l.dsctItem = number("MDSCTITEM");
  l.cantidad = quantity;
  l.unidad = text("MUNIDAD");
  l.preciUni = number("MPRECI_UNI");
  l.preciTot = total;
  l.costoTot = number("MCOSTO_PRM") * quantity;
  l.afInv = logical("LINV") ? "S" : "N";
  return l;
}

void SalesInvoice::addToClass(const std::string& civa, const Number& base, const Number& rate) {
  const int k = inventory::vatClassIndex(civa);
  if (k < 0) return;
  set(kBaseNames[k], Value(number(kBaseNames[k]) + base));
  set(kVatNames[k], Value(number(kVatNames[k]) + base * rate / kHundred));
}

void SalesInvoice::lineStored(const BufferLine* previous, const BufferLine& stored) {
  // GRABAITEMV's accumulators (the recomputation of totals() then stands).
  addToClass(stored.civa, previous ? stored.preciTot - previous->preciTot : stored.preciTot, stored.iva);
}

void SalesInvoice::lineRemoved(const BufferLine& line) { BORRAACIVAS(line); }

void SalesInvoice::BORRAACIVAS(const BufferLine& line) { addToClass(line.civa, line.preciTot.negate(), line.iva); }

void SalesInvoice::totals(const std::vector<BufferLine>& lines) {
  const Number net = netDiscount(number("MDSCTO"));
  const Number keep = kOne - net / kHundred;
  Number sumQty, sumTotal, sumVat;
  std::array<Number, 4> base{}, vat{};
  for (const BufferLine& l : lines) {
    sumQty = sumQty + l.cantidad;
    sumTotal = sumTotal + l.preciTot;
    sumVat = sumVat + (l.preciTot * l.iva / kHundred * keep).round(2);
    const int k = inventory::vatClassIndex(l.civa);
    if (k < 0) continue;
    base[static_cast<std::size_t>(k)] = base[static_cast<std::size_t>(k)] + l.preciTot;
    vat[static_cast<std::size_t>(k)] = vat[static_cast<std::size_t>(k)] + l.preciTot * l.iva / kHundred;
  }
  const Number discount = (sumTotal * net / kHundred).round(2);
  const Number facNet = sumTotal - discount;
  set("NDESCNET", Value(net));
  set("NSUMPROD", Value(sumQty.withScale(2)));
  set("NTOTFAC", Value(sumTotal.withScale(2)));
  set("NTOTIVA", Value(sumVat.withScale(2)));
  set("NTOTDSC", Value(discount.withScale(2)));
  set("NFACNET", Value(facNet.withScale(2)));
  set("NSUMFAC", Value((facNet + sumVat).withScale(2)));
  for (std::size_t k = 0; k < 4; ++k) {
    set(kBaseNames[k], Value(base[k]));
    set(kVatNames[k], Value(vat[k]));
  }
}

void SalesInvoice::recomputeTotals() { entry_->refreshTotals(); }

bool SalesInvoice::GRABAITEMV(bool modifying) { return entry_->storeCurrent(modifying); }

bool SalesInvoice::MODIFITEMV() { return entry_->loadCurrent(); }

// --- reset ---------------------------------------------------------------------

void SalesInvoice::INICIVTA() {
  blankFieldValues(headers());
  initialNumber_ = numbering::INICIDOC(s_, kInvoiceSequence);
  set("MNUMERO", Value(initialNumber_));
  set("MEMISION", Value(Date::today()));
  set("MVENCE", Value(Date::today()));
  set("MTIPO", Value(std::string(kCreditLabel)));
  set("MCODIGO", blanks(8));
  for (const char* name : {"MEMPRESA", "MNIT", "MDIRECCION", "MTELEFONOS", "MCIUDAD"}) set(name, Value(std::string()));
  set("MOBSERVAC", blanks(240));
  set("LANULA", Value(false));
  set("LINV", Value(true));
  clientDays_ = Number();
  for (const char* name : {"NDESCNET", "NSUMPROD", "NTOTFAC", "NTOTDSC", "NFACNET", "NTOTIVA", "NSUMFAC", "NIVARENGL"})
    set(name, zero(2));
  for (std::size_t k = 0; k < 4; ++k) {
    set(kBaseNames[k], zero(2));
    set(kVatNames[k], zero(2));
  }
  entry_->headerReopened();
}

}  // namespace orv::sales
