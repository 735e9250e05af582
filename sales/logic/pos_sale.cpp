// The point-of-sale counter: tables, values, line rules, totals, payments.
#include "sales/logic/pos_sale.h"

#include <filesystem>
#include <system_error>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/text_util.h"
#include "expr/runtime.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/stock_row.h"
#include "numbering/logic/document_sequences.h"
#include "numbering/logic/pos_settings.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::sales {

namespace fs = std::filesystem;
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

bool knownMedium(const std::string& m) { return m == "EF" || m == "CH" || m == "TC" || m == "DC"; }
bool cashLike(const std::string& m) { return m == "EF" || m == "DC"; }

void stop(datastore::Session& s, const std::string& message) {
  s.ui.message(message, "Atención.....", ui::Icon::Stop);
}

}  // namespace

bool runPosPrint(datastore::Session& s, const std::string& code) {
  // The layouts say in LPOSIMPOK whether their output went out (the raw
  // channel reports a failure without failing the script line).
  if (s.rt.vars().find("LPOSIMPOK"))
    s.rt.vars().set("LPOSIMPOK", Value());
  else
    s.rt.vars().declarePublic("LPOSIMPOK", Value());
  const bool ran = accounts::runPrintAction(s, code);
  const Value* ok = s.rt.vars().find("LPOSIMPOK");
  return ran && (!ok || ok->isNil() || (ok->isLogical() && ok->logical()));
}

Number posNetPrice(const Number& price, const Number& vat, bool withVat) {
  if (!withVat) return price;
  const Number divisor = kOne + vat / kHundred;
  if (divisor.isZero()) return Number();
  return (price / divisor).round(6);
}

// --- opening and closing -------------------------------------------------------

std::unique_ptr<PosSale> PosSale::open(datastore::Session& s, bool privateValues) {
  if (!numbering::ALERTDOC(s)) return nullptr;
  if (trimBoth(numbering::readPosSettings(s.rt).printer).empty()) {
    s.ui.message(kPosNoPrinter, "Atención.....", ui::Icon::Warning);
    return nullptr;
  }
  std::unique_ptr<PosSale> pos(new PosSale(s));
  pos->useScope(privateValues);
  if (!pos->openTables()) return nullptr;
  if (!pos->makePaymentBuffer()) return nullptr;
  pos->buffer_ = inventory::LineBuffer::create(s);
  if (!pos->buffer_) return nullptr;
  pos->entry_ = std::make_unique<inventory::LineEntry>(s, *pos->buffer_, *pos);
  pos->declareValues();
  pos->INICIVTAPOS();
  // The last cashier, kept in VENDED of the counter client.
  if (WorkArea* c = s.ws.find(pos->clientsAlias_)) {
    auto hit = c->seek(Value(accounts::codeKey(kCounterClient)));
    if (hit && *hit) {
      const std::string last = trimBoth(fieldText(*c, "VENDED"));
      WorkArea* k = pos->cashiers();
      auto found = last.empty() || !k ? tables::Result<bool>(false) : k->seek(Value(accounts::codeKey(last)));
      if (found && *found) {
        pos->set("MCODIGO", Value(fieldText(*k, "CODIGO")));
        pos->set("MEMPRESA", Value(fieldText(*k, "EMPRESA")));
      }
    }
  }
  return pos;
}

PosSale::~PosSale() {
  entry_.reset();
  buffer_.reset();
  inventory::closeDocumentTables(s_, {&paysAlias_, &issuersAlias_, &headersAlias_, &stockAlias_, &productsAlias_,
                                      &cashiersAlias_, &clientsAlias_});
  if (WorkArea* a = s_.ws.find(kPaymentBufferAlias)) s_.ws.close(a->number());
}

bool PosSale::openTables() {
  return inventory::openDocumentTables(
      s_, {
              {"ORVCLNT", "ORVCLNTX", "Clie", "Codigo", nullptr, &clientsAlias_},
              {"ORVCLNT", "ORVCLNTX", "Caja", "Codigo", "DPTO = \"CAJA\"", &cashiersAlias_},
              {"ORVPROD", "ORVPRODX", "Prod", "Codigo", nullptr, &productsAlias_},
              {"ORVACINV", "ORVACIX1", "AcIn", "AcNoParte", nullptr, &stockAlias_},
              {"ORVTRVTS", "ORVTRVTX", "Vtas", "TipoNumero", nullptr, &headersAlias_},
              {"ORVFRMPG", "ORVFRMPX", "FrPg", "Cajero", nullptr, &paysAlias_},
              {"ORVEMISR", "ORVEMISX", "Emis", "Emisor", nullptr, &issuersAlias_},
          });
}

bool PosSale::makePaymentBuffer() {
  datastore::AreaKeeper keep(s_.ws);
  if (WorkArea* old = s_.ws.find(kPaymentBufferAlias)) s_.ws.close(old->number());
  const std::string pathText = s_.companyFolder() + s_.terminalText() + kPaymentBufferFile;
  auto table = datastore::resolvePath(s_, pathText);
  if (!table) {
    s_.ui.message("No se pudo ubicar el archivo de pagos;" + table.status().toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  tables::Status st = datastore::makeFolder(table->parent_path());
  std::error_code ec;
  fs::remove(*table, ec);
  if (st && fs::exists(*table)) {
    s_.ui.message("No se pudo borrar el archivo de pagos anterior;" + table->string(), "Error.....", ui::Icon::Stop);
    return false;
  }
  if (st) {
    auto fields = datastore::CREARDBF(s_, "ORVFRMP2.INI", true);
    if (!fields) {
      const datastore::CatalogEntry* entry = datastore::findCatalogEntry("ORVFRMP2.INI");
      if (entry) fields = datastore::catalogFields(*entry);
    }
    st = fields ? tables::createTable(table->string(), datastore::toDescriptors(*fields)) : fields.status();
  }
  if (!st) {
    s_.ui.message("No se pudo crear el archivo de pagos;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return datastore::ABRIR(s_, kPaymentBufferAlias, pathText, "E");
}

WorkArea* PosSale::cashiers() { return s_.ws.find(cashiersAlias_); }
WorkArea* PosSale::products() { return s_.ws.find(productsAlias_); }
WorkArea* PosSale::payments() { return s_.ws.find(kPaymentBufferAlias); }
WorkArea* PosSale::issuersArea() { return s_.ws.find(issuersAlias_); }

bool PosSale::editablePrice() const { return numbering::readPosSettings(s_.rt).editPrice; }
bool PosSale::pricesWithVat() const { return numbering::readPosSettings(s_.rt).pricesWithVat; }

void PosSale::declareValues() {
  declareFieldValues(s_.ws.find(headersAlias_));
  declare("MCODIGO", blanks(8));
  declare("MEMPRESA", blanks(40));
  declare("CPRECIO", Value(std::string("A")));
  declare("MNO_PARTE", blanks(20));
  declare("MDESCRIP", blanks(40));
  declare("MCIVA", blanks(1));
  declare("MBOD", Value(std::string("1")));
  declare("MUNIDAD", blanks(15));
  for (const char* name : {"MCANTIDAD", "MPRECI_UNI", "MPRECI_IVA", "MDSCTITEM", "MCOSTO_PRM", "NTOTRENGL"})
    declare(name, zero(2));
  for (const char* name : kStockNames) declare(name, zero(2));
  for (const char* name : {"NDESCNET", "NSUMPROD", "NTOTFAC", "NTOTDSC", "NFACNET", "NTOTIVA", "NSUMFAC", "NPAGADO",
                           "NSALDO", "NCAMBIO"})
    declare(name, zero(2));
  declare("XNUMERO", blanks(8));
  declare("CFUNCION", Value(std::string("VENTASPOS")));
  declare("CALICLIE", Value(cashiersAlias_));
  declare("CALIINV", Value(productsAlias_));
  declare("CALIACIN", Value(stockAlias_));
  declare("CALIVTAS", Value(headersAlias_));
  declare("CALIFRPG", Value(paysAlias_));
  declare("CALIEMIS", Value(issuersAlias_));
}

// --- header --------------------------------------------------------------------

std::string PosSale::cashierCode() const { return trimBoth(text("MCODIGO")); }

bool PosSale::hasParty() const { return !cashierCode().empty(); }

std::optional<inventory::HeaderValues> PosSale::header() const {
  const Value d = value("MEMISION");
  return inventory::HeaderValues{text("MCODIGO"), "FE", d.isDate() ? d.date() : Date(), Number()};
}

bool PosSale::ACTUABUFFV() { return entry_->synchronise(); }

bool PosSale::dateLeft() {
  const Value d = value("MEMISION");
  if (!d.isDate() || d.date().isEmpty()) return false;
  return ACTUABUFFV();
}

bool PosSale::cashierLeft() {
  WorkArea* c = cashiers();
  if (!c) return false;
  auto seekCode = [&](const std::string& code) {
    if (trimBoth(code).empty()) return false;
    auto hit = c->seek(Value(accounts::codeKey(code)));
    return hit && *hit;
  };
  std::string code = expr::utf8::toUpper(text("MCODIGO"));
  bool found = seekCode(code);
  if (!found && s_.rt.functions().contains("KBCONTRA")) {
    datastore::AreaKeeper keep(s_.ws);
    s_.rt.call("KBCONTRA", {Value(std::string("MCODIGO"))});
    code = text("MCODIGO");
    found = seekCode(code);
  }
  if (found) {
    set("MCODIGO", Value(fieldText(*c, "CODIGO")));
    set("MEMPRESA", Value(fieldText(*c, "EMPRESA")));
  } else {
    set("MCODIGO", blanks(8));
    set("MEMPRESA", Value(std::string()));
  }
  ACTUABUFFV();
  if (!found) return false;
  rememberCashier(cashierCode());
  entry_->headerCompleted();
  return true;
}

void PosSale::rememberCashier(const std::string& code) {
  WorkArea* c = s_.ws.find(clientsAlias_);
  if (!c) return;
  auto hit = c->seek(Value(accounts::codeKey(kCounterClient)));
  if (!hit || !*hit) return;
  if (trimBoth(fieldText(*c, "VENDED")) == code) return;
  const std::uint32_t recno = c->recno();
  if (!c->lockRecord(recno)) return;  // one attempt: the last cashier is only a convenience
  if (c->put("VENDED", Value(padded(code, 8)))) c->commit();
  c->unlockRecord(recno);
}

// --- line ----------------------------------------------------------------------

bool PosSale::productLeft() {
  WorkArea* p = products();
  if (!p) return false;
  const std::string typed = expr::utf8::toUpper(text("MNO_PARTE"));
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
    set("MPRECI_IVA", Value(known ? fieldNumber(*p, ("PRECIO_" + list).c_str()) : Number()));
    loadedProduct_ = code;
  }
  Number cost;
  std::array<Number, 10> stock{};
  if (WorkArea* acum = s_.ws.find(stockAlias_)) {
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

bool PosSale::CHECSTKBOD() {
  const int bod = inventory::warehouseIndex(trimBoth(text("MBOD")));
  if (bod < 0) return true;
  if (number("MCANTIDAD").compare(number(kStockNames[bod])) > 0) {
    s_.ui.tones({{3000, 60}});
    s_.ui.message("Venta mayor que el disponible", "Atención.....", ui::Icon::Warning);
  }
  return true;
}

void PosSale::clearLine() {
  set("MNO_PARTE", blanks(20));
  set("MDESCRIP", blanks(40));
  set("MUNIDAD", blanks(15));
  set("MCIVA", blanks(1));
  for (const char* name : {"MIVA", "MPRECI_UNI", "MPRECI_IVA", "MDSCTITEM", "MCOSTO_PRM", "NTOTRENGL"})
    set(name, zero(2));
  set("MCANTIDAD", Value(Number::fromScaled(100, 2)));
  set("MBOD", Value(numbering::readPosSettings(s_.rt).warehouse));
  for (const char* name : kStockNames) set(name, zero(2));
  loadedProduct_.clear();
}

void PosSale::loadLine(const BufferLine& l) {
  set("MNO_PARTE", Value(padded(l.noParte, 20)));
  set("MDESCRIP", Value(padded(l.descrip, 40)));
  set("MIVA", Value(l.iva));
  set("MCIVA", Value(padded(l.civa, 1)));
  set("MBOD", Value(padded(l.bod, 1)));
  set("MCANTIDAD", Value(l.cantidad));
  set("MUNIDAD", Value(padded(l.unidad, 15)));
  set("MPRECI_UNI", Value(l.preciUni));
  // The price as the counter shows it: the net price with its VAT when prices include it.
  set("MPRECI_IVA", Value(pricesWithVat() ? (l.preciUni * (kOne + l.iva / kHundred)).round(2) : l.preciUni));
  set("MCOSTO_PRM", Value(l.cantidad.isZero() ? Number() : (l.costoTot / l.cantidad).round(6)));
  loadedProduct_ = l.noParte;
}

std::optional<BufferLine> PosSale::composeLine() {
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
  const Number quantity = number("MCANTIDAD");
  if (quantity.compare(Number()) <= 0) {
    ui::PARE(s_.ui, "La cantidad debe ser mayor que cero.");
    return std::nullopt;
  }
  const Number price = number("MPRECI_IVA");
  if (price.compare(Number()) < 0) {
    ui::PARE(s_.ui, "El precio no puede ser negativo.");
    return std::nullopt;
  }
  const std::string bod = numbering::readPosSettings(s_.rt).warehouse;
  if (!inventory::CHECKLASBOD(s_, bod)) return std::nullopt;
  const Number vat = number("MIVA");
  const Number net = posNetPrice(price, vat, pricesWithVat());
  const Number total = (quantity * net).round(6);
  set("MPRECI_UNI", Value(net));
  set("NTOTRENGL", Value(total));
  BufferLine l;
  l.provCli = text("MCODIGO");
  l.noParte = text("MNO_PARTE");
  l.descrip = text("MDESCRIP");
  l.tipo = "FE";
  l.numero = text("MNUMERO");
  const Value d = value("MEMISION");
  l.fecTra = d.isDate() ? d.date() : Date::today();
  l.bod = bod;
  l.civa = text("MCIVA");
  l.iva = vat;
  l.cantidad = quantity;
  l.unidad = text("MUNIDAD");
  l.preciUni = net;
  l.preciTot = total;
  l.costoTot = number("MCOSTO_PRM") * quantity;
  l.afInv = "S";
  // The line's own class split (an empty or unknown class counts as "A").
  int k = inventory::vatClassIndex(l.civa);
  if (k < 0) k = 0;
  l.ibase[static_cast<std::size_t>(k)] = total;
  l.tiva[static_cast<std::size_t>(k)] = total * vat / kHundred;
  return l;
}

void PosSale::addToClass(const std::string& civa, const Number& base, const Number& rate, int sign) {
  const int k = inventory::vatClassIndex(civa);
  if (k < 0) return;
  const Number b = sign < 0 ? base.negate() : base;
  set(kBaseNames[k], Value(number(kBaseNames[k]) + b));
  set(kVatNames[k], Value(number(kVatNames[k]) + b * rate / kHundred));
}

void PosSale::lineStored(const BufferLine* previous, const BufferLine& stored) {
  if (previous) addToClass(previous->civa, previous->preciTot, previous->iva, -1);
  addToClass(stored.civa, stored.preciTot, stored.iva, 1);
  printLine();
}

void PosSale::lineRemoved(const BufferLine& line) { addToClass(line.civa, line.preciTot, line.iva, -1); }

Number PosSale::lineValue(const BufferLine& line) const {
  // The footer shows the VAT-inclusive total when prices include VAT.
  if (!pricesWithVat()) return line.preciTot;
  Number sum;
  for (std::size_t k = 0; k < 4; ++k) sum = sum + line.ibase[k] + line.tiva[k];
  return sum.round(2);
}

void PosSale::totals(const std::vector<BufferLine>& lines) {
  Number sumQty, sumTotal, sumVat;
  std::array<Number, 4> base{}, vat{};
  for (const BufferLine& l : lines) {
    sumQty = sumQty + l.cantidad;
    sumTotal = sumTotal + l.preciTot;
    Number lineVat;
    for (std::size_t k = 0; k < 4; ++k) lineVat = lineVat + l.tiva[k];
    sumVat = sumVat + lineVat.round(2);
    const int k = inventory::vatClassIndex(l.civa);
    if (k < 0) continue;
    base[static_cast<std::size_t>(k)] = base[static_cast<std::size_t>(k)] + l.preciTot;
    vat[static_cast<std::size_t>(k)] = vat[static_cast<std::size_t>(k)] + l.preciTot * l.iva / kHundred;
  }
  // The sale's total in cents: what the payments are compared with.
  const Number net = sumTotal.round(2);
  set("NDESCNET", zero(3));
  set("NSUMPROD", Value(sumQty.withScale(2)));
  set("NTOTFAC", Value(sumTotal));
  set("NTOTIVA", Value(sumVat.withScale(2)));
  set("NTOTDSC", zero(2));
  set("NFACNET", Value(net.withScale(2)));
  set("NSUMFAC", Value((sumTotal + sumVat).round(2).withScale(2)));
  for (std::size_t k = 0; k < 4; ++k) {
    set(kBaseNames[k], Value(base[k]));
    set(kVatNames[k], Value(vat[k]));
  }
}

void PosSale::recomputeTotals() { entry_->refreshTotals(); }

bool PosSale::GRABAITEMPOS(bool modifying) { return entry_->storeCurrent(modifying); }

bool PosSale::MODIITEMPOS() { return entry_->loadCurrent(); }

bool PosSale::printLine() {
  const numbering::PosSettings settings = numbering::readPosSettings(s_.rt);
  const auto& keyed = s_.rt.keyedStore();
  auto it = keyed.find("LPREVIEWPOS");
  const bool preview = it != keyed.end() && it->second.isLogical() && it->second.logical();
  if (!preview && !settings.printSales) return false;
  datastore::AreaKeeper keep(s_.ws);
  return runPosPrint(s_, preview ? kPosLinePreview : kPosLinePrint);
}

// --- reset ---------------------------------------------------------------------

void PosSale::INICIVTAPOS() {
  blankFieldValues(s_.ws.find(headersAlias_), "NUMERO");
  const numbering::PosSettings settings = numbering::readPosSettings(s_.rt);
  set("MNUMERO", Value(numbering::INICIDOC(s_, kPosSequence)));
  set("MEMISION", Value(Date::today()));
  set("MVENCE", Value(Date::today()));
  set("MTIPO", Value(std::string("Contado")));
  set("CPRECIO", Value(settings.priceList));
  set("MOBSERVAC", blanks(240));
  for (const char* name : {"NDESCNET", "NSUMPROD", "NTOTFAC", "NTOTDSC", "NFACNET", "NTOTIVA", "NSUMFAC", "NPAGADO",
                           "NSALDO", "NCAMBIO"})
    set(name, zero(2));
  for (std::size_t k = 0; k < 4; ++k) {
    set(kBaseNames[k], zero(2));
    set(kVatNames[k], zero(2));
  }
  clearLine();
  entry_->headerReopened();
  if (hasParty()) entry_->headerCompleted();
}

// --- payments --------------------------------------------------------------------

std::vector<PaymentRow> PosSale::paymentRows() {
  std::vector<PaymentRow> out;
  WorkArea* a = payments();
  if (!a) return out;
  datastore::AreaKeeper keep(s_.ws);
  const std::uint32_t recno = a->recno();
  for (tables::Status st = a->goTop(); st && !a->eof(); st = a->skip(1)) {
    if (a->deleted()) continue;
    out.push_back({a->recno(), trimBoth(fieldText(*a, "TIPO_DOC")), trimRight(fieldText(*a, "EMISOR")),
                   trimRight(fieldText(*a, "NUM_EMISOR")), fieldNumber(*a, "VALOR_PAGO")});
  }
  if (recno) a->goTo(recno);
  return out;
}

PaymentState PosSale::paymentState() {
  PaymentState st;
  for (const PaymentRow& r : paymentRows()) st.paid = st.paid + r.amount;
  const Number total = number("NSUMFAC").round(2);
  const Number diff = total - st.paid;
  st.balance = diff.compare(Number()) > 0 ? diff : Number();
  st.change = diff.compare(Number()) < 0 ? diff.negate() : Number();
  st.paid = st.paid.withScale(2);
  st.balance = st.balance.withScale(2);
  st.change = st.change.withScale(2);
  set("NPAGADO", Value(st.paid));
  set("NSALDO", Value(st.balance));
  set("NCAMBIO", Value(st.change));
  return st;
}

std::vector<std::string> PosSale::issuersFor(const std::string& medium) {
  std::vector<std::string> out;
  const std::string kind = medium == "CH" ? "BC" : medium == "TC" ? "TC" : "";
  WorkArea* a = issuersArea();
  if (kind.empty() || !a) return out;
  datastore::AreaKeeper keep(s_.ws);
  for (tables::Status st = a->goTop(); st && !a->eof(); st = a->skip(1))
    if (trimBoth(fieldText(*a, "TIPO")) == kind) out.push_back(trimRight(fieldText(*a, "EMISOR")));
  return out;
}

bool PosSale::ACTBUFFFRPG(const std::string& mediumIn, const std::string& issuerIn, const std::string& numberIn,
                          const Number& amount) {
  const std::string medium = datastore::upperAscii(trimBoth(mediumIn));
  if (amount.isZero()) return true;
  if (!knownMedium(medium)) {
    stop(s_, "Forma de pago desconocida: " + medium);
    return false;
  }
  if (amount.compare(Number()) < 0) {
    stop(s_, "El valor del pago no puede ser negativo.");
    return false;
  }
  std::string issuer = expr::utf8::toUpper(trimBoth(issuerIn));
  std::string number = expr::utf8::toUpper(trimBoth(numberIn));
  if (cashLike(medium)) {
    issuer = kCashIssuer;
  } else {
    if (issuer.empty() || issuer == kCashIssuer || number.empty()) {
      stop(s_, std::string(medium == "CH" ? "El cheque" : "La tarjeta") + " necesita su emisor y su número.");
      return false;
    }
    if (amount.compare(paymentState().balance) > 0) {
      stop(s_, "El valor de " + std::string(medium == "CH" ? "un cheque" : "una tarjeta") +
                   " no puede superar el saldo a pagar: solo el efectivo da cambio.");
      return false;
    }
  }
  WorkArea* a = payments();
  if (!a) return false;
  tables::Status st = a->appendBlank();
  const Value d = value("MEMISION");
  if (st) st = a->put("TIPO", Value(std::string("FE")));
  if (st) st = a->put("NUMERO", Value(text("MNUMERO")));
  if (st) st = a->put("FECHA_TRA", d.isDate() ? d : Value(Date::today()));
  if (st) st = a->put("TIPO_DOC", Value(medium));
  if (st) st = a->put("EMISOR", Value(issuer));
  if (st) st = a->put("NUM_EMISOR", Value(number));
  if (st) st = a->put("VALOR_PAGO", Value(amount.round(2)));
  if (st) st = a->put("CAJERO", Value(text("MCODIGO")));
  if (st) st = a->commit();
  if (!st) {
    s_.ui.message("No se pudo anotar el pago;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  paymentState();
  return true;
}

std::optional<PaymentRow> PosSale::EDIBUFFFRPG(std::uint32_t recno) {
  WorkArea* a = payments();
  if (!a) return std::nullopt;
  std::optional<PaymentRow> row;
  for (const PaymentRow& r : paymentRows())
    if (r.recno == recno) row = r;
  if (!row) return std::nullopt;
  tables::Status st = a->goTo(recno);
  if (st) st = a->deleteRecord();
  if (st) st = a->pack();
  if (!st) {
    s_.ui.message("No se pudo retirar el pago;" + st.toString(), "Error.....", ui::Icon::Stop);
    return std::nullopt;
  }
  a->goTop();
  paymentState();
  return row;
}

bool PosSale::GRABACAMBIO(const Number& change) {
  if (change.compare(Number()) <= 0) return true;
  WorkArea* a = payments();
  if (!a) return false;
  tables::Status st = a->appendBlank();
  const Value d = value("MEMISION");
  if (st) st = a->put("TIPO", Value(std::string("FE")));
  if (st) st = a->put("NUMERO", Value(text("MNUMERO")));
  if (st) st = a->put("FECHA_TRA", d.isDate() ? d : Value(Date::today()));
  if (st) st = a->put("TIPO_DOC", Value(std::string("EF")));
  if (st) st = a->put("EMISOR", Value(std::string(kChangeIssuer)));
  if (st) st = a->put("NUM_EMISOR", Value(std::string()));
  if (st) st = a->put("VALOR_PAGO", Value(change.round(2).negate()));
  if (st) st = a->put("CAJERO", Value(text("MCODIGO")));
  if (st) st = a->commit();
  paymentState();
  return static_cast<bool>(st);
}

bool PosSale::emptyPayments() {
  WorkArea* a = payments();
  if (!a) return false;
  tables::Status st = a->zap();
  paymentState();
  return static_cast<bool>(st);
}

bool PosSale::mayConfirm(PosAction action) {
  if (action == PosAction::Resume || action == PosAction::Abandon) return true;
  if (buffer_->count() == 0) return false;
  recomputeTotals();
  return paymentState().balance.isZero();
}

PosOutcome PosSale::finish(PosAction action) {
  PosOutcome out;
  switch (action) {
    case PosAction::Resume:
      return out;
    case PosAction::Abandon:
      out.closeCounter = true;
      return out;
    case PosAction::RegisterAndPrint:
    case PosAction::Register:
      break;
  }
  if (!mayConfirm(action)) {
    stop(s_, "Los pagos no cubren el total de la venta.");
    return out;
  }
  out = GRABAVTAPOS(action == PosAction::RegisterAndPrint);
  if (out.posted) INICIVTAPOS();
  return out;
}

}  // namespace orv::sales
