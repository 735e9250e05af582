// OrvProd: the list's tables, display values, the card's buffers, GRABAPROD.
#include "inventory/logic/product_register.h"

#include <thread>

#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/list_helpers.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/field_buffers.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/stock_row.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::inventory {

using datastore::PostValue;
using datastore::trimBoth;
using datastore::trimRight;
using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

std::string bufferText(datastore::Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

long lregOf(datastore::Session& s) {
  const Value* v = s.rt.vars().find("LREG");
  return (v && v->isNumber()) ? static_cast<long>(v->number().toInt()) : -1;
}

std::string fieldText(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

bool isUpperField(const std::string& name) {
  return name == "NO_PARTE" || name == "BARRAS" || name == "DESCRIP" || name == "UNIDAD" || name == "CIVA";
}

// The buffers of the product table's fields, "M" + name, cleaned for storing.
std::vector<PostValue> productValues(datastore::Session& s, WorkArea& products) {
  std::vector<PostValue> out;
  for (const tables::FieldLayout& f : products.header().fields) {
    const std::string name = f.desc.name;
    const Value* v = s.rt.vars().find("M" + name);
    if (!v || v->isNil()) continue;
    Value value = *v;
    if (f.desc.type == 'L' && value.isText()) value = Value(datastore::upperAscii(trimBoth(value.text())) == "S");
    if (f.desc.type == 'C' && value.isText()) {
      value = Value(isUpperField(name) ? expr::utf8::toUpper(trimBoth(value.text())) : trimRight(value.text()));
    }
    if (value.type() == expr::Type::Memo) value = Value(value.text());
    out.emplace_back(name, value);
  }
  return out;
}

Status waitTableLock(datastore::Session& s, WorkArea& a) {
  for (;;) {
    Status st = a.lockTable();
    if (!st.isBusy()) return st;
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

}  // namespace

bool productCodeTaken(WorkArea& products, const std::string& code, long lreg) {
  const int order = products.order();
  const std::uint32_t recno = products.recno();
  const bool atEnd = products.eof();
  bool taken = false;
  if (!trimBoth(code).empty() && products.setOrder("Codigo")) {
    const std::string key = productKey(code);
    auto hit = products.seek(Value(key));
    while (hit && *hit && !products.eof() && productKey(fieldText(products, "NO_PARTE")) == key) {
      if (lreg < 0 || products.recno() != static_cast<std::uint32_t>(lreg)) {
        taken = true;
        break;
      }
      if (!products.skip(1)) break;
    }
  }
  products.setOrder(order);
  if (atEnd) {
    if (products.goBottom()) products.skip(1);
  } else {
    products.goTo(recno);
  }
  return taken;
}

bool GRABAPROD(datastore::Session& s, char mode, WorkArea& products, WorkArea& accumulations) {
  const std::string code = expr::utf8::toUpper(trimBoth(bufferText(s, "MNO_PARTE")));
  const long lreg = mode == 'N' ? -1 : lregOf(s);
  if (code.empty()) {
    ui::PARE(s.ui, kProductCodeEmpty);
    return false;
  }
  if (mode != 'N' && lreg <= 0) return false;
  Status st = waitTableLock(s, products);
  if (st && productCodeTaken(products, code, lreg)) {
    products.unlockAll();
    ui::PARE(s.ui, kProductCodeExists);
    return false;
  }
  datastore::Posting p(s, "Ficha de producto");
  if (st) {
    if (mode == 'N')
      p.append(products.alias(), productValues(s, products));
    else
      p.rewrite(products.alias(), static_cast<std::uint32_t>(lreg), productValues(s, products));
    auto hit = accumulations.seek(Value(productKey(code)));
    if (!hit || !*hit) p.append(accumulations.alias(), {{"NO_PARTE", Value(code)}});
    st = p.run();
  }
  products.unlockAll();
  if (!st) {
    s.ui.message("No se pudo grabar la ficha;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  const std::vector<std::uint32_t> added = p.appendedRecords(products.alias());
  products.goTo(mode == 'N' && !added.empty() ? added.front() : static_cast<std::uint32_t>(lreg));
  return true;
}

// --- the register -------------------------------------------------------------

ProductRegister::ProductRegister(datastore::Session& s) : s_(s) {}

std::unique_ptr<ProductRegister> ProductRegister::open(datastore::Session& s) {
  std::unique_ptr<ProductRegister> r(new ProductRegister(s));
  s.rt.vars().pushScope();
  r->scoped_ = true;
  struct Wanted {
    const char* var;
    const char* indexVar;
    const char* prefix;
    const char* tag;
    WorkArea** area;
    const char* aliasVar;
  };
  const Wanted wanted[] = {
      {"ORVPRPRV", "ORVPRPVX", "PrPv", "CodProd", &r->prices_, "CALIPRPV"},
      {"ORVCLNT", "ORVCLNTX", "Terc", "Codigo", &r->clients_, "CALITERC"},
      {"ORVLINEA", "ORVLINEX", "Line", "OrdLinea", &r->lines_, "CALILINE"},
      {"ORVTRINV", "ORVTRINX", "Kard", "Control1", &r->kardex_, "CALITRIN"},
      {"ORVTRINV", "ORVTRINX", "Esta", "Control1", &r->stats_, "CALIESTA"},
      {"ORVACINV", "ORVACIX1", "AcIn", "AcNoParte", &r->acum_, "CALIACIN"},
      {"ORVPROD", "ORVPRODX", "Prod", "Codigo", &r->products_, "CALIINV"},
  };
  for (const Wanted& w : wanted) {
    auto t = std::make_unique<OpenedTable>(s, w.var, w.indexVar, w.prefix);
    if (!t->isOpen()) return nullptr;
    if (!t->setOrder(w.tag)) {
      s.ui.message(t->status().toString(), "Error.....", ui::Icon::Stop);
      return nullptr;
    }
    *w.area = &t->area();
    s.rt.vars().declarePrivate(w.aliasVar, Value(t->alias()));
    r->tables_.push_back(std::move(t));
  }
  r->reloadLines();
  if (r->lineNames_.empty()) {
    s.ui.message(kEmptyLines, "Atención.....!", ui::Icon::Warning);
    return nullptr;
  }
  r->products_->goTop();
  r->loadDisplayValues();
  return r;
}

ProductRegister::~ProductRegister() {
  for (auto& t : tables_)
    if (t->isOpen()) t->area().commit();
  if (products_) {
    datastore::AreaKeeper keep(s_.ws);
    s_.ws.select(products_->number());
    datastore::LIB_VAR(s_);
  }
  tables_.clear();
  if (scoped_) s_.rt.vars().popScope();
}

WorkArea& ProductRegister::products() { return *products_; }
WorkArea& ProductRegister::accumulations() { return *acum_; }
WorkArea& ProductRegister::kardex() { return *kardex_; }
WorkArea& ProductRegister::statistics() { return *stats_; }
WorkArea& ProductRegister::prices() { return *prices_; }
WorkArea& ProductRegister::lines() { return *lines_; }
WorkArea& ProductRegister::counterparties() { return *clients_; }

void ProductRegister::reloadLines() {
  lineNames_.clear();
  linePairs_.clear();
  for (Status st = lines_->goTop(); st && !lines_->eof(); st = lines_->skip(1)) {
    const std::string key = fieldText(*lines_, "ORDL");
    const std::string name = fieldText(*lines_, "DESCRIP");
    lineNames_.push_back(trimRight(name));
    linePairs_.emplace_back(key, name);
  }
  lines_->goTop();
}

std::string ProductRegister::lineName(const std::string& key) const {
  const std::string wanted = trimBoth(key);
  for (const auto& [k, name] : linePairs_)
    if (trimBoth(k) == wanted) return trimRight(name);
  return {};
}

std::string ProductRegister::currentCode() { return products_->eof() ? std::string() : fieldText(*products_, "NO_PARTE"); }

void ProductRegister::loadDisplayValues() {
  datastore::AreaKeeper keep(s_.ws);
  s_.ws.select(products_->number());
  auto& vars = s_.rt.vars();
  vars.set("_ME", Value());
  if (products_->eof())
    datastore::INIC_VAR(s_);
  else
    datastore::IGUAL_VAR(s_);
  vars.set("CNOMLINEA", Value(products_->eof() ? std::string() : lineName(fieldText(*products_, "LINE"))));
  StockRow row;
  if (!products_->eof()) {
    auto hit = acum_->seek(Value(productKey(currentCode())));
    if (hit && *hit) row = StockRowFields(*acum_).read(*acum_);
  }
  Number total = money(Number());
  for (int i = 0; i < kWarehouses; ++i) {
    const Number q = money(row.bod[static_cast<std::size_t>(i)]);
    vars.set(std::string("MEXISBD") + warehouseCode(i), Value(q));
    total = money(total + q);
  }
  vars.set("NSALDO", Value(total));
  vars.set("MULTCMP", Value(row.feUltCmp));
  vars.set("MPREULTCM", Value(money(row.csUltCmp)));
  vars.set("MULTVTA", Value(row.feUltVta));
  vars.set("MPREULTVT", Value(money(row.prUltVta)));
}

int ProductRegister::setOrder(const std::string& label) { return accounts::COMBO1INDEX(*products_, "INVE", label); }

const std::vector<std::string>& ProductRegister::searchFields() {
  static const std::vector<std::string> f = {"NO_PARTE", "DESCRIP"};
  return f;
}

const std::vector<std::string>& ProductRegister::searchLabels() {
  static const std::vector<std::string> l = {"Código", "Descripción"};
  return l;
}

bool ProductRegister::search(const std::string& label, const std::string& text) {
  return accounts::BUSCA2(*products_, searchFields(), searchLabels(), label, text);
}

bool ProductRegister::hasTransactions(const std::string& code) {
  if (trimBoth(code).empty()) return false;
  OpenedTable t(s_, "ORVTRINV", "ORVTRINX", "TrIn", true);
  if (!t.isOpen() || !t.setOrder("ProdFecTra")) return true;  // cannot tell: as if it had
  auto hit = t.area().seek(Value(productKey(code)));
  return !hit || *hit;
}

bool ProductRegister::remove() {
  if (products_->eof()) return false;
  // The guard reads the kardex view without the card's limits.
  kardex_->setFilter("");
  kardex_->clearScope();
  accounts::DeletionGuard g;
  g.master = products_;
  g.transactions = kardex_;
  g.transactionsOrder = "ProdFecTra";
  g.accumulators = acum_;
  g.code = productKey(currentCode());
  const bool removed = accounts::BORRAFICHA(s_, g);
  kardex_->setOrder("Control1");
  return removed;
}

void ProductRegister::prepareCard(char mode) {
  auto& vars = s_.rt.vars();
  datastore::AreaKeeper keep(s_.ws);
  s_.ws.select(products_->number());
  vars.set("_ME", Value());
  if (mode == 'N' || products_->eof()) {
    datastore::INIC_VAR(s_);
    vars.set("MCIVA", Value("A"));
    vars.set("MSERIADO", Value("N"));
    vars.set("MCOMPUESTO", Value("N"));
    vars.set("MLINE", Value(linePairs_.empty() ? std::string() : linePairs_.front().first));
    vars.set("LREG", Value(-1));
    return;
  }
  datastore::IGUAL_VAR(s_);
  for (const char* mark : {"MSERIADO", "MCOMPUESTO"}) {
    const Value* v = vars.find(mark);
    vars.set(mark, Value(v && v->isLogical() && v->logical() ? "S" : "N"));
  }
  vars.set("LREG", Value(static_cast<std::int64_t>(products_->recno())));
}

std::string ProductRegister::cardTitle() const {
  return "Ficha de Inventario - " + trimBoth(bufferText(s_, "MDESCRIP")) + " - " + trimBoth(bufferText(s_, "MNO_PARTE"));
}

bool ProductRegister::validateCode(const std::string& code) {
  if (trimBoth(code).empty()) {
    ui::PARE(s_.ui, kProductCodeEmpty);
    return false;
  }
  if (productCodeTaken(*products_, expr::utf8::toUpper(trimBoth(code)), lregOf(s_))) {
    ui::PARE(s_.ui, kProductCodeExists);
    return false;
  }
  return true;
}

bool ProductRegister::save(char mode) { return GRABAPROD(s_, mode, *products_, *acum_); }

}  // namespace orv::inventory
