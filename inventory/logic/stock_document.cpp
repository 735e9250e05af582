// The inventory documents: tables, values, line rules, totals, posting.
#include "inventory/logic/stock_document.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/stock_posting.h"
#include "inventory/logic/stock_row.h"
#include "numbering/logic/document_sequences.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::inventory {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Date;
using expr::Number;
using expr::Value;
using tables::WorkArea;

namespace {

// documentKindInfo indexes this array by the enum's integer value, so the entries must stay in the
// enum's order.
const DocumentKindInfo kKinds[] = {
    {DocumentKind::Entry, "ENTRA", "IE", "IE", "Entrada de Inventario", "Origen", "23010"},
    {DocumentKind::Exit, "SALE", "IS", "IS", "Salida de Inventario", "Destino", "23010"},
    {DocumentKind::Transfer, "TRANSF", "TS", "IT", "Transferencia de Inventario", "", "23011"},
    {DocumentKind::Adjustment, "AJUSTE", "IA", "IA", "Ajustes de Inventario", "", "23012"},
};

}  // namespace

const DocumentKindInfo& documentKindInfo(DocumentKind kind) { return kKinds[static_cast<int>(kind)]; }

// Trimmed and upper-cased before matching each kind's argument, so " sale " gives Exit; anything
// unmatched gives nullopt.
std::optional<DocumentKind> documentKindOf(std::string_view argument) {
  const std::string a = datastore::upperAscii(trimBoth(argument));
  for (const DocumentKindInfo& k : kKinds)
    if (a == k.argument) return k.kind;
  return std::nullopt;
}

// --- opening and closing -------------------------------------------------------

std::unique_ptr<StockDocument> StockDocument::open(datastore::Session& s, DocumentKind kind, bool privateValues) {
  // Order matters: the scope is chosen before any value is declared, the entry needs both the
  // buffer and the document, and INIOTRINV sets values that declareValues must already have
  // created. Any failure returns nullptr.
  if (!numbering::ALERTDOC(s)) return nullptr;
  std::unique_ptr<StockDocument> doc(new StockDocument(s, kind));
  doc->useScope(privateValues);
  doc->buffer_ = LineBuffer::create(s);
  if (!doc->buffer_) return nullptr;
  if (!doc->openTables()) return nullptr;
  doc->entry_ = std::make_unique<LineEntry>(s, *doc->buffer_, *doc);
  doc->declareValues();
  doc->INIOTRINV();
  return doc;
}

StockDocument::~StockDocument() {
  // The entry was built on a reference to the buffer, so it is released first.
  entry_.reset();
  buffer_.reset();
  closeDocumentTables(s_, {&transactionsAlias_, &stockAlias_, &productsAlias_, &partiesAlias_});
}

// Each open writes the alias it used into the member, and the accessors below look the area up by
// that alias each time, giving nullptr once it is gone.
bool StockDocument::openTables() {
  return openDocumentTables(s_, {
                                    {"ORVCLNT", "ORVCLNTX", "Terc", "Codigo", nullptr, &partiesAlias_},
                                    {"ORVPROD", "ORVPRODX", "Prod", "Codigo", nullptr, &productsAlias_},
                                    {"ORVACINV", "ORVACIX1", "AcIn", "AcNoParte", nullptr, &stockAlias_},
                                    {"ORVTRINV", "ORVTRINX", "TrIn", "TipoNumero", nullptr, &transactionsAlias_},
                                });
}

WorkArea* StockDocument::parties() { return s_.ws.find(partiesAlias_); }
WorkArea* StockDocument::products() { return s_.ws.find(productsAlias_); }
WorkArea* StockDocument::stockRows() { return s_.ws.find(stockAlias_); }
WorkArea* StockDocument::transactions() { return s_.ws.find(transactionsAlias_); }

void StockDocument::declareValues() {
  declare("MNUMERO", blanks(8));
  declare("MEMISION", Value(Date::today()));
  declare("MVENCE", Value(Date::today()));
  declare("MTIPO", Value(std::string(info().tipo)));
  declare("MCODIGO", blanks(8));
  declare("MEMPRESA", blanks(40));
  declare("MNIT", blanks(15));
  declare("MDIAS", zero(0));
  declare("MOBSERVAC", blanks(120));
  declare("LINV", Value(true));
  declare("MBODSAL", Value(std::string("1")));
  declare("MBODENT", Value(std::string("2")));
  declare("MNO_PARTE", blanks(20));
  declare("MDESCRIP", blanks(40));
  declare("MBOD", Value(std::string("1")));
  declare("MUNIDAD", blanks(15));
  for (const char* name : {"MCANTIDAD", "MPRECI_UNI", "NTOTRENGL", "NSUMPROD", "NTOTFAC", "NSUMFAC"})
    declare(name, zero(2));
  declare("CFUNCION", Value(std::string("COMPRAS001")));
  // The CALI* values publish the aliases so runtime functions reach the same areas.
  declare("CALIPROV", Value(partiesAlias_));
  declare("CALIINV", Value(productsAlias_));
  declare("CALIACIN", Value(stockAlias_));
  declare("CALITRIN", Value(transactionsAlias_));
}

// --- header --------------------------------------------------------------------

std::string StockDocument::partyCode() const { return hasPartyField() ? trimBoth(text("MCODIGO")) : kNoParty; }

// A blank number counts as unused. The seek key is the document's tipo followed by the number
// padded to 8 characters. Afterwards the area is put back: past the end again when it was there,
// otherwise on its former record.
bool StockDocument::numberUsed(const std::string& number) {
  WorkArea* t = transactions();
  if (!t || trimBoth(number).empty()) return false;
  const std::uint32_t recno = t->recno();
  const bool atEnd = t->eof();
  auto hit = t->seek(Value(std::string(info().tipo) + padded(number, 8)));
  const bool used = hit && *hit;
  if (atEnd) {
    if (t->goBottom()) t->skip(1);
  } else {
    t->goTo(recno);
  }
  return used;
}

bool StockDocument::numberLeft() {
  WorkArea* t = transactions();
  if (!t) return false;
  return numbering::CHECKNUMDOC(s_, *t, info().tipo, initialNumber_);
}

bool StockDocument::dateLeft() {
  // An empty date keeps the focus on the field.
  if (date("MEMISION").isEmpty()) return false;
  return entry_->synchronise();
}

// When the upper-cased code is not found and the runtime defines KBCONTRA, that function is called
// on MCODIGO with the areas restored afterwards, and whatever it leaves there is sought again. A
// hit copies code, name and NIT from the party; a miss blanks them and shows "** NO REGISTRADO
// **".
bool StockDocument::partyLeft() {
  if (!hasPartyField()) return true;
  WorkArea* c = parties();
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
    set("MNIT", Value(fieldText(*c, "NIT")));
  } else {
    set("MCODIGO", blanks(8));
    set("MEMPRESA", Value(padded("** NO REGISTRADO **", 40)));
    set("MNIT", blanks(15));
  }
  // Synchronised in both cases, but the header counts as completed only for a known party.
  entry_->synchronise();
  if (!found) return false;
  entry_->headerCompleted();
  return true;
}

// A transfer checks both warehouses and an adjustment its single one; both store them trimmed.
// Other kinds return true without completing the header here.
bool StockDocument::warehousesLeft() {
  if (kind_ == DocumentKind::Transfer) {
    if (!CHECKLASBOD(s_, text("MBODSAL")) || !CHECKLASBOD(s_, text("MBODENT"))) return false;
    set("MBODSAL", Value(trimBoth(text("MBODSAL"))));
    set("MBODENT", Value(trimBoth(text("MBODENT"))));
  } else if (kind_ == DocumentKind::Adjustment) {
    if (!CHECKLASBOD(s_, text("MBOD"))) return false;
    set("MBOD", Value(trimBoth(text("MBOD"))));
  } else {
    return true;
  }
  entry_->headerCompleted();
  return true;
}

std::optional<HeaderValues> StockDocument::header() const {
  return HeaderValues{hasPartyField() ? text("MCODIGO") : std::string(kNoParty), info().tipo, date("MEMISION"),
                      Number()};
}

bool StockDocument::hasParty() const { return hasPartyField() && !trimBoth(text("MCODIGO")).empty(); }

// --- line ----------------------------------------------------------------------

std::string StockDocument::lineWarehouse() const {
  // A transfer's lines take its source warehouse; every other kind uses MBOD.
  switch (kind_) {
    case DocumentKind::Transfer:
      return trimBoth(text("MBODSAL"));
    case DocumentKind::Adjustment:
      return trimBoth(text("MBOD"));
    default:
      return trimBoth(text("MBOD"));
  }
}

// BUSCACLINV turns the typed text into a product code, possibly through the picker; empty clears
// the field. Description, unit and cost are reloaded only when the code differs from the loaded
// product, so a price already typed survives leaving the field again. An adjustment proposes the
// last purchase cost, other kinds the average cost, and zero without an accumulation row.
bool StockDocument::productLeft() {
  WorkArea* p = products();
  if (!p) return false;
  const std::string typed = expr::utf8::toUpper(text("MNO_PARTE"));
  const std::string code = BUSCACLINV(s_, *p, typed, runtimePicker(s_));
  if (code.empty()) {
    set("MNO_PARTE", blanks(20));
    return false;
  }
  set("MNO_PARTE", Value(code));
  if (trimRight(code) != trimRight(loadedProduct_)) {
    set("MDESCRIP", Value(fieldText(*p, "DESCRIP")));
    set("MUNIDAD", Value(fieldText(*p, "UNIDAD")));
    Number cost = Number::fromScaled(0, 2);
    if (WorkArea* acum = stockRows()) {
      const std::uint32_t recno = acum->recno();
      auto hit = acum->seek(Value(productKey(code)));
      if (hit && *hit) {
        const StockRow row = StockRowFields(*acum).read(*acum);
        cost = kind_ == DocumentKind::Adjustment ? row.csUltCmp : row.cstPromd;
      }
      // The accumulation area returns to its former record only when it stood on one.
      if (recno) acum->goTo(recno);
    }
    set("MPRECI_UNI", Value(money(cost)));
    loadedProduct_ = code;
  }
  return true;
}

bool StockDocument::warehouseLeft() { return CHECKLASBOD(s_, text("MBOD")); }

void StockDocument::clearLine() {
  set("MNO_PARTE", blanks(20));
  set("MDESCRIP", blanks(40));
  set("MUNIDAD", blanks(15));
  for (const char* name : {"MCANTIDAD", "MPRECI_UNI", "NTOTRENGL"}) set(name, zero(2));
  // The adjustment's warehouse belongs to its header.
  if (kind_ != DocumentKind::Adjustment) set("MBOD", Value(std::string("1")));
  loadedProduct_.clear();
}

void StockDocument::loadLine(const BufferLine& l) {
  set("MNO_PARTE", Value(padded(l.noParte, 20)));
  set("MDESCRIP", Value(padded(l.descrip, 40)));
  // MBOD is taken from the line only for kinds with a party field.
  if (hasPartyField()) set("MBOD", Value(padded(l.bod, 1)));
  set("MCANTIDAD", Value(l.cantidad));
  set("MUNIDAD", Value(padded(l.unidad, 15)));
  set("MPRECI_UNI", Value(l.preciUni));
  // Recorded so that productLeft does not replace the line's stored price.
  loadedProduct_ = l.noParte;
}

std::optional<BufferLine> StockDocument::composeLine() {
  const std::string code = trimBoth(text("MNO_PARTE"));
  if (code.empty()) {
    ui::PARE(s_.ui, "Debe indicar el producto de la línea.");
    return std::nullopt;
  }
  WorkArea* p = products();
  if (!p || !seekProductCode(*p, code)) {
    ui::PARE(s_.ui, "Producto no registrado: " + code);
    return std::nullopt;
  }
  const std::string bod = lineWarehouse();
  if (!CHECKLASBOD(s_, bod)) return std::nullopt;
  const Number quantity = number("MCANTIDAD");
  const Number cost = number("MPRECI_UNI");
  Number total;
  // An adjustment may have zero quantity, and then its total is the cost itself: quantity 0 and
  // cost 150 give 150, quantity 3 and cost 12.5 give 37.5. A negative cost is refused only when
  // the quantity is not zero.
  if (kind_ == DocumentKind::Adjustment) {
    if (quantity.isZero() && cost.isZero()) {
      s_.ui.message(kQuantityOrCost, "Atención......", ui::Icon::Warning);
      return std::nullopt;
    }
    if (!quantity.isZero() && cost.sign() < 0) {
      s_.ui.message(kNegativeCost, "Atención......", ui::Icon::Warning);
      return std::nullopt;
    }
    total = quantity.isZero() ? cost : quantity * cost;
  } else {
    // Other kinds need a positive quantity; only an entry refuses a negative cost.
    if (quantity.sign() <= 0) {
      s_.ui.message(kQuantityAboveZero, "Atención......", ui::Icon::Warning);
      return std::nullopt;
    }
    if (kind_ == DocumentKind::Entry && cost.sign() < 0) {
      s_.ui.message(kNegativeCost, "Atención......", ui::Icon::Warning);
      return std::nullopt;
    }
    total = quantity * cost;
  }
  // Kept to six decimals here; posting rounds each total to money again.
  total = total.round(6);
  set("NTOTRENGL", Value(total));
  BufferLine l;
  l.provCli = hasPartyField() ? text("MCODIGO") : std::string(kNoParty);
  l.noParte = text("MNO_PARTE");
  l.descrip = text("MDESCRIP");
  l.tipo = info().tipo;
  l.numero = text("MNUMERO");
  l.fecTra = date("MEMISION");
  l.bod = bod;
  l.iva = Number();
  l.cantidad = quantity;
  l.unidad = text("MUNIDAD");
  l.preciUni = cost;
  l.costoTot = total;
  l.afInv = "S";
  return l;
}

// NTOTFAC and NSUMFAC receive the same rounded value sum.
void StockDocument::totals(const std::vector<BufferLine>& lines) {
  Number qty, value;
  for (const BufferLine& l : lines) {
    qty = qty + l.cantidad;
    value = value + l.costoTot;
  }
  set("NSUMPROD", Value(money(qty)));
  set("NTOTFAC", Value(money(value)));
  set("NSUMFAC", Value(money(value)));
}

void StockDocument::recomputeTotals() { entry_->refreshTotals(); }

bool StockDocument::saveLine(bool modifying) { return entry_->storeCurrent(modifying); }

bool StockDocument::loadCurrentLine() { return entry_->loadCurrent(); }

// --- posting -------------------------------------------------------------------

DocumentOutcome StockDocument::post(bool print) {
  // The keeper puts the work areas back on every return. Everything is checked before a number is
  // taken; the number then numbers the lines, the stock rows are prepared, and the posting runs.
  datastore::AreaKeeper keep(s_.ws);
  DocumentOutcome out;
  if (!buffer_->isOpen()) {
    s_.ui.message("El archivo de líneas del documento no está abierto.", "Error.....", ui::Icon::Stop);
    return out;
  }
  const Date issued = date("MEMISION");
  if (issued.isEmpty()) {
    ui::PARE(s_.ui, "Debe indicar la fecha del documento.");
    return out;
  }
  const std::string party = hasPartyField() ? text("MCODIGO") : std::string(kNoParty);
  if (hasPartyField() && trimBoth(party).empty()) {
    ui::PARE(s_.ui, std::string("Debe indicar el ") + (kind_ == DocumentKind::Entry ? "origen" : "destino") +
                        " del documento.");
    return out;
  }
  std::string source = lineWarehouse(), destination = trimBoth(text("MBODENT"));
  // Kinds with a party field carry a warehouse on each line, already checked when the line was
  // composed.
  if (!hasPartyField()) {
    if (!CHECKLASBOD(s_, source)) return out;
    if (kind_ == DocumentKind::Transfer && !CHECKLASBOD(s_, destination)) return out;
  }
  if (!entry_->synchronise()) return out;

  const DocumentKindInfo& k = info();
  datastore::Posting p(s_, k.title);
  std::optional<std::string> number =
      numbering::takeDocumentNumber(s_, p, k.sequence, [this](const std::string& n) { return numberUsed(n); });
  if (!number) return out;  // told; nothing taken
  auto lines = buffer_->postingLines(k.tipo, *number);
  if (!lines) {
    s_.ui.message("No se pudieron preparar las líneas del documento;" + lines.status().toString(), "Error.....",
                  ui::Icon::Stop);
    return out;
  }
  totals(*lines);
  const std::string observations = text("MOBSERVAC");
  StockPosting stock(s_, p);
  for (const BufferLine& l : *lines) {
    StockLine sl;
    sl.tipo = k.tipo;
    sl.numero = *number;
    sl.noParte = l.noParte;
    sl.provCli = party;
    sl.descrip = l.descrip;
    sl.fecTra = issued;
    sl.cantidad = l.cantidad;
    sl.costoTot = money(l.costoTot);  // rounded once: the transaction and the row
    sl.bod = hasPartyField() ? trimBoth(l.bod) : source;
    sl.observac = observations;
    if (kind_ == DocumentKind::Transfer)
      stock.addTransfer(sl, destination);
    else
      stock.add(sl);
  }
  if (!stock.prepare()) {
    s_.ui.message("No se pudo registrar el documento: las existencias no están disponibles.", "Error.....",
                  ui::Icon::Stop);
    return out;
  }
  tables::Status st = p.run([&] { stock.apply(); });
  // A failure left for recovery is still treated as posted, so the number and the outcome below
  // are set.
  if (!st && !p.leftForRecovery()) {
    s_.ui.message("No se pudo registrar el documento;" + st.toString(), "Error.....", ui::Icon::Stop);
    return out;  // nothing was written: the lines stay for another try
  }
  stock.reportMissing();
  set("MNUMERO", Value(*number));
  out.posted = true;
  out.completesLater = !st;
  out.numero = *number;
  // Printed only when complete: a posting left to the recovery is not yet in the books.
  if (print && !out.completesLater) {
    if (buffer_->isOpen()) buffer_->area().goTop();
    out.printed = accounts::runPrintAction(s_, k.printAction);
  }
  // The lines are cleared and the header reopened only after the document was posted.
  buffer_->reset();
  entry_->headerReopened();
  return out;
}

// --- reset ---------------------------------------------------------------------

void StockDocument::INIOTRINV() {
  // The proposed number is kept in initialNumber_ for the check numberLeft passes to CHECKNUMDOC.
  // Kinds without a party field store kNoParty as their code.
  initialNumber_ = numbering::INICIDOC(s_, info().sequence);
  set("MNUMERO", Value(initialNumber_));
  set("MEMISION", Value(Date::today()));
  set("MVENCE", Value(Date::today()));
  set("MTIPO", Value(std::string(info().tipo)));
  set("MCODIGO", hasPartyField() ? blanks(8) : Value(std::string(kNoParty)));
  set("MEMPRESA", blanks(40));
  set("MNIT", blanks(15));
  set("MOBSERVAC", blanks(120));
  set("MBOD", Value(std::string("1")));
  set("MBODSAL", Value(std::string("1")));
  set("MBODENT", Value(std::string("2")));
  for (const char* name : {"NSUMPROD", "NTOTFAC", "NSUMFAC"}) set(name, zero(2));
  clearLine();
  entry_->headerReopened();
}

}  // namespace orv::inventory
