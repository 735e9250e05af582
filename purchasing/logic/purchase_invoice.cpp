// The purchase invoice being entered: tables, values, line rules, totals.
#include "purchasing/logic/purchase_invoice.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/stock_row.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::purchasing {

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

// The four VAT classes A to D, indexed through inventory::vatClassIndex. Base and VAT names share
// each index.
const char* const kBaseNames[4] = {"MIBASE_A", "MIBASE_B", "MIBASE_C", "MIBASE_D"};
const char* const kVatNames[4] = {"MTIVA_A", "MTIVA_B", "MTIVA_C", "MTIVA_D"};

}  // namespace

// The discounts compound rather than add. For 10, 5 and 0, keep is 0.9 × 0.95 × 1 = 0.855, and the
// result is (1 − 0.855) × 100 = 14.500.
Number combinedDiscount(const Number& d1, const Number& d2, const Number& d3) {
  const Number keep = (kOne - d1 / kHundred) * (kOne - d2 / kHundred) * (kOne - d3 / kHundred);
  return ((kOne - keep) * kHundred).round(3);
}

// --- opening and closing -------------------------------------------------------

std::unique_ptr<PurchaseInvoice> PurchaseInvoice::open(datastore::Session& s, bool privateValues) {
  // The order matters. The value scope comes first, then the buffer and the tables, and the entry
  // comes after them because it takes the buffer and this invoice as its rules. Values are
  // declared before INICICMP sets them.
  std::unique_ptr<PurchaseInvoice> inv(new PurchaseInvoice(s));
  inv->useScope(privateValues);
  inv->buffer_ = inventory::LineBuffer::create(s);
  // Returning nullptr here destroys the partly built invoice.
  if (!inv->buffer_) return nullptr;
  if (!inv->openTables()) return nullptr;
  inv->entry_ = std::make_unique<inventory::LineEntry>(s, *inv->buffer_, *inv);
  inv->declareValues();
  inv->INICICMP();
  return inv;
}

PurchaseInvoice::~PurchaseInvoice() {
  // The entry is released before the buffer it refers to. The tables are then closed through their
  // aliases.
  entry_.reset();
  buffer_.reset();
  inventory::closeDocumentTables(s_, {&pricesAlias_, &headersAlias_, &stockAlias_, &productsAlias_, &suppliersAlias_});
}

bool PurchaseInvoice::openTables() {
  // Opens the five tables and writes their aliases into the members. The supplier table is
  // filtered to records whose DPTO is "PROV".
  return inventory::openDocumentTables(
      s_, {
              {"ORVCLNT", "ORVCLNTX", "Prov", "Codigo", "DPTO = \"PROV\"", &suppliersAlias_},
              {"ORVPROD", "ORVPRODX", "Prod", "Codigo", nullptr, &productsAlias_},
              {"ORVACINV", "ORVACIX1", "AcIn", "AcNoParte", nullptr, &stockAlias_},
              {"ORVTRCMP", "ORVTRCMX", "Cmps", "TipoNumero", nullptr, &headersAlias_},
              {"ORVPRPRV", "ORVPRPVX", "PrPv", "ProvProd", nullptr, &pricesAlias_},
          });
}

// Each accessor looks its work area up by alias on every call and returns nullptr when it is not
// found.
WorkArea* PurchaseInvoice::suppliers() { return s_.ws.find(suppliersAlias_); }
WorkArea* PurchaseInvoice::products() { return s_.ws.find(productsAlias_); }
WorkArea* PurchaseInvoice::stockRows() { return s_.ws.find(stockAlias_); }
WorkArea* PurchaseInvoice::headers() { return s_.ws.find(headersAlias_); }
WorkArea* PurchaseInvoice::prices() { return s_.ws.find(pricesAlias_); }

void PurchaseInvoice::declareValues() {
  // The header table's fields are declared first, then the extra header, line and total values.
  declareFieldValues(headers());
  declare("MTIPO", Value(std::string(kCreditLabel)));
  declare("MCODIGO", blanks(8));
  declare("MEMPRESA", blanks(40));
  declare("MNIT", blanks(15));
  declare("LINV", Value(true));
  declare("MNO_PARTE", blanks(20));
  declare("MDESCRIP", blanks(40));
  declare("MCIVA", blanks(1));
  declare("MBOD", Value(std::string("1")));
  declare("MUNIDAD", blanks(15));
  for (const char* name : {"MIVA", "MCANTIDAD", "MPRECI_UNI", "NTOTRENGL"}) declare(name, zero(2));
  for (const char* name : {"NDESCNET", "NSUMPROD", "NTOTFAC", "NTOTDSC", "NFACNET", "NTOTIVA", "NSUMFAC", "NIVARENGL"})
    declare(name, zero(2));
  declare("CFUNCION", Value(std::string("COMPRAS001")));
  // The alias values let scripts and print actions reach the same tables as the invoice.
  declare("CALIPROV", Value(suppliersAlias_));
  declare("CALIINV", Value(productsAlias_));
  declare("CALIACIN", Value(stockAlias_));
  declare("CALICMP", Value(headersAlias_));
  declare("CALIPRPV", Value(pricesAlias_));
}

// --- header --------------------------------------------------------------------

bool PurchaseInvoice::credit() const {
  // Credit means the trimmed, uppercased MTIPO starts with "CR". "Crédito" matches and "Contado"
  // does not.
  return datastore::upperAscii(trimBoth(text("MTIPO"))).rfind("CR", 0) == 0;
}

std::string PurchaseInvoice::typeCode() const { return credit() ? "CC" : "CE"; }

std::string PurchaseInvoice::supplierCode() const { return trimBoth(text("MCODIGO")); }

Number PurchaseInvoice::netDiscountNow() const {
  return combinedDiscount(number("MDESC1"), number("MDESC2"), number("MDESC3"));
}

bool PurchaseInvoice::numberLeft() {
  s_.ui.tones({{3000, 60}});
  return !trimBoth(text("MNUMERO")).empty();
}

bool PurchaseInvoice::dateLeft() {
  if (date("MEMISION").isEmpty()) return false;
  return ACTUABUFF();
}

bool PurchaseInvoice::BUSCACLAVE() {
  WorkArea* c = suppliers();
  if (!c) return false;
  // An empty code never seeks. A hit means the seek succeeded and found a record.
  auto seekCode = [&](const std::string& code) {
    if (trimBoth(code).empty()) return false;
    auto hit = c->seek(Value(accounts::codeKey(code)));
    return hit && *hit;
  };
  std::string code = expr::utf8::toUpper(text("MCODIGO"));  // the field's "@!"
  bool found = seekCode(code);
  // When the code is unknown and KBCONTRA is registered, the picker may rewrite MCODIGO, and the
  // code is sought again.
  if (!found && s_.rt.functions().contains("KBCONTRA")) {
    datastore::AreaKeeper keep(s_.ws);
    s_.rt.call("KBCONTRA", {Value(std::string("MCODIGO"))});
    code = text("MCODIGO");
    found = seekCode(code);
  }
  if (found) {
    set("MEMPRESA", Value(fieldText(*c, "EMPRESA")));
    set("MNIT", Value(fieldText(*c, "NIT")));
    set("MCODIGO", Value(fieldText(*c, "CODIGO")));
    // The supplier's days are remembered even on cash, so that a later switch to credit can
    // restore them.
    supplierDays_ = fieldNumber(*c, "DIAS");
    if (credit()) {
      set("MDIAS", Value(supplierDays_));
      daysLeft();
    }
  } else {
    set("MEMPRESA", Value(padded(std::string(kSupplierNotRegistered) + std::string(21, ' '), 40)));
    set("MNIT", blanks(15));
    set("MCODIGO", blanks(8));
  }
  // The buffer is synchronised on both paths, so the lines carry the new or blank supplier.
  ACTUABUFF();
  if (!found) return false;
  // Only a valid supplier completes the protocol's header.
  entry_->headerCompleted();
  return true;
}

void PurchaseInvoice::paymentChosen(const std::string& label) {
  const bool wasCredit = credit();
  set("MTIPO", Value(label));
  if (credit()) {
    // Only a switch from cash to credit restores the supplier's days. Staying on credit keeps the
    // days already typed.
    if (!wasCredit) set("MDIAS", Value(supplierDays_));
    daysLeft();
  } else {
    set("MDIAS", zero(0));
    set("MVENCE", Value(date("MEMISION")));
  }
  ACTUABUFF();
}

void PurchaseInvoice::daysLeft() {
  const Date issued = date("MEMISION");
  // With no issue date the due date is left as it is. Otherwise, 30 days gives the issue date plus
  // 30 days.
  if (issued.isEmpty()) return;
  set("MVENCE", Value(issued.plusDays(static_cast<int>(number("MDIAS").toInt()))));
}

void PurchaseInvoice::discountLeft() {
  set("NDESCNET", Value(netDiscountNow()));
  ACTUABUFF();
  recomputeTotals();
}

std::optional<inventory::HeaderValues> PurchaseInvoice::header() const {
  return inventory::HeaderValues{text("MCODIGO"), typeCode(), date("MEMISION"), netDiscountNow()};
}

bool PurchaseInvoice::hasParty() const { return !supplierCode().empty(); }

bool PurchaseInvoice::ACTUABUFF() {
  set("NDESCNET", Value(netDiscountNow()));
  return entry_->synchronise();
}

// --- line ----------------------------------------------------------------------

bool PurchaseInvoice::productLeft() {
  WorkArea* p = products();
  if (!p) return false;
  const std::string typed = expr::utf8::toUpper(text("MNO_PARTE"));
  // Resolves the typed code. An empty result means the product stays unknown, so the field is
  // blanked and refused.
  const std::string code = inventory::BUSCACLINV(s_, *p, typed, inventory::runtimePicker(s_));
  if (code.empty()) {
    set("MNO_PARTE", blanks(20));
    return false;
  }
  set("MNO_PARTE", Value(code));
  // Product data and cost are copied only when the code differs from the product last loaded.
  // Leaving the field on the same product keeps an edited price or description.
  if (trimRight(code) != trimRight(loadedProduct_)) {
    set("MDESCRIP", Value(fieldText(*p, "DESCRIP")));
    set("MIVA", Value(fieldNumber(*p, "IVA")));
    set("MCIVA", Value(fieldText(*p, "CIVA")));
    set("MUNIDAD", Value(fieldText(*p, "UNIDAD")));
    // The cost is 0 with two decimals when there is no stock row for the product.
    Number cost = Number::fromScaled(0, 2);
    if (WorkArea* acum = stockRows()) {
      // The stock area's position is saved and restored around the seek. A position of 0 is not
      // restored.
      const std::uint32_t recno = acum->recno();
      auto hit = acum->seek(Value(inventory::productKey(code)));
      if (hit && *hit) cost = inventory::StockRowFields(*acum).read(*acum).csUltCmp;
      if (recno) acum->goTo(recno);
    }
    set("MPRECI_UNI", Value(cost));
    loadedProduct_ = code;
  }
  return true;
}

bool PurchaseInvoice::warehouseLeft() { return inventory::CHECKLASBOD(s_, text("MBOD")); }

void PurchaseInvoice::clearLine() {
  set("MNO_PARTE", blanks(20));
  set("MDESCRIP", blanks(40));
  set("MUNIDAD", blanks(15));
  set("MCIVA", blanks(1));
  for (const char* name : {"MIVA", "MCANTIDAD", "MPRECI_UNI", "NTOTRENGL"}) set(name, zero(2));
  set("MBOD", Value(std::string("1")));
  // Forgetting the loaded product makes the next product entry copy its data afresh.
  loadedProduct_.clear();
}

void PurchaseInvoice::loadLine(const BufferLine& l) {
  set("MNO_PARTE", Value(padded(l.noParte, 20)));
  set("MDESCRIP", Value(padded(l.descrip, 40)));
  set("MIVA", Value(l.iva));
  set("MCIVA", Value(padded(l.civa, 1)));
  set("MBOD", Value(padded(l.bod, 1)));
  set("MCANTIDAD", Value(l.cantidad));
  set("MUNIDAD", Value(padded(l.unidad, 15)));
  set("MPRECI_UNI", Value(l.preciUni));
  // A loaded line counts as the loaded product, so leaving the product field unchanged keeps the
  // line's own price.
  loadedProduct_ = l.noParte;
}

std::optional<BufferLine> PurchaseInvoice::composeLine() {
  // A line is refused, with a message, when the product is empty or unknown, or the warehouse
  // fails CHECKLASBOD.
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
  const Number price = number("MPRECI_UNI");
  // Kept to the buffer's 6 decimals: the class sums are sums of what the lines hold.
  const Number total = (quantity * price).round(6);
  set("NTOTRENGL", Value(total));
  // Each line carries the header's supplier, type, number, date and current net discount. For
  // example, 3 × 12.50 gives a line total of 37.500000.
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
  l.dscto = netDiscountNow();
  l.cantidad = quantity;
  l.unidad = text("MUNIDAD");
  l.preciUni = price;
  l.costoTot = total;
  l.afInv = "S";
  return l;
}

void PurchaseInvoice::addToClass(const std::string& civa, const Number& base, const Number& rate) {
  // An unknown VAT class changes no sum. The VAT is base × rate / 100, so 37.5 at 12 adds 4.5.
  const int k = inventory::vatClassIndex(civa);
  if (k < 0) return;
  set(kBaseNames[k], Value(number(kBaseNames[k]) + base));
  set(kVatNames[k], Value(number(kVatNames[k]) + base * rate / kHundred));
}

void PurchaseInvoice::lineStored(const BufferLine* previous, const BufferLine& stored) {
  // A replaced line adds only its difference. For example, going from 37.5 to 50 adds 12.5 to its
  // class.
  addToClass(stored.civa, previous ? stored.costoTot - previous->costoTot : stored.costoTot, stored.iva);
}

void PurchaseInvoice::lineRemoved(const BufferLine& line) { BORRAACIVCM(line); }

void PurchaseInvoice::BORRAACIVCM(const BufferLine& line) {
  // Subtracts the line's total from its class base and its VAT from the class VAT.
  addToClass(line.civa, line.costoTot.negate(), line.iva);
}

// Recomputes every total from all the lines, overwriting the running class sums kept by
// addToClass.
void PurchaseInvoice::totals(const std::vector<BufferLine>& lines) {
  const Number net = netDiscountNow();
  const Number keep = kOne - net / kHundred;
  Number sumQty, sumTotal, sumVat;
  std::array<Number, 4> base{}, vat{};
  for (const BufferLine& l : lines) {
    sumQty = sumQty + l.cantidad;
    sumTotal = sumTotal + l.costoTot;
    // Each line's VAT is taken after the discount and rounded to 2 decimals. The class VAT below
    // is taken before the discount and is not rounded per line.
    sumVat = sumVat + (l.costoTot * l.iva / kHundred * keep).round(2);
    const int k = inventory::vatClassIndex(l.civa);
    if (k < 0) continue;
    base[static_cast<std::size_t>(k)] = base[static_cast<std::size_t>(k)] + l.costoTot;
    vat[static_cast<std::size_t>(k)] = vat[static_cast<std::size_t>(k)] + l.costoTot * l.iva / kHundred;
  }
  // For 100.00 at 10% with 12% VAT, the discount is 10.00 and the net is 90.00. The VAT is 10.80,
  // so NSUMFAC is 100.80.
  const Number totFac = sumTotal.round(2);
  const Number discount = (totFac * net / kHundred).round(2);
  const Number facNet = totFac - discount;
  set("NDESCNET", Value(net));
  set("NSUMPROD", Value(sumQty.withScale(2)));
  set("NTOTFAC", Value(totFac.withScale(2)));
  set("NTOTIVA", Value(sumVat.withScale(2)));
  set("NTOTDSC", Value(discount.withScale(2)));
  set("NFACNET", Value(facNet.withScale(2)));
  set("NSUMFAC", Value((facNet + sumVat).withScale(2)));
  for (std::size_t k = 0; k < 4; ++k) {
    set(kBaseNames[k], Value(base[k].round(6)));
    set(kVatNames[k], Value(vat[k].round(6)));
  }
}

// All three of these routines hand the work to the line entry, which calls back into the rules
// above.
void PurchaseInvoice::recomputeTotals() { entry_->refreshTotals(); }

bool PurchaseInvoice::GRABAITEM(bool modifying) { return entry_->storeCurrent(modifying); }

bool PurchaseInvoice::MODIFITEM() { return entry_->loadCurrent(); }

// --- reset ---------------------------------------------------------------------

void PurchaseInvoice::INICICMP() {
  // The header fields are blanked first, and the named values below override them.
  blankFieldValues(headers());
  set("MNUMERO", blanks(8));
  set("MEMISION", Value(Date::today()));
  set("MVENCE", Value(Date::today()));
  set("MTIPO", Value(std::string(kCreditLabel)));
  set("MCODIGO", blanks(8));
  set("MEMPRESA", blanks(40));
  set("MNIT", blanks(15));
  set("MOBSERVAC", blanks(240));
  set("LINV", Value(true));
  // The remembered supplier days are cleared, so a new invoice starts with no supplier days.
  supplierDays_ = Number();
  for (const char* name : {"NDESCNET", "NSUMPROD", "NTOTFAC", "NTOTDSC", "NFACNET", "NTOTIVA", "NSUMFAC", "NIVARENGL"})
    set(name, zero(2));
  for (std::size_t k = 0; k < 4; ++k) {
    set(kBaseNames[k], zero(2));
    set(kVatNames[k], zero(2));
  }
  clearLine();
  // The protocol goes back to its header state last, after every value has been reset.
  entry_->headerReopened();
}

}  // namespace orv::purchasing
