// DETALLFCMP's logic: lines, totals and the values of the print.
#include "purchasing/logic/purchase_detail.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/document_values.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/posted_document.h"
#include "purchasing/logic/purchase_invoice.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::purchasing {

using datastore::trimRight;
using expr::Date;
using expr::Number;
using expr::Value;
using inventory::fieldDate;
using inventory::fieldNumber;
using inventory::fieldText;
using tables::WorkArea;

namespace {

const Number kHundred = Number::fromInt(100);
const Number kOne = Number::fromInt(1);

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
  if (!inventory::goToPostedHeader(s_, &h, headerRecno)) return false;
  buffer_ = inventory::LineBuffer::create(s_);
  if (!buffer_) return false;
  const std::string type = trimRight(fieldText(h, "TIPO"));
  const std::string numero = fieldText(h, "NUMERO");
  const std::string supplier = fieldText(h, "PROVEED");
  const Date issued = fieldDate(h, "EMISION");
  const Number d1 = fieldNumber(h, "DESC1"), d2 = fieldNumber(h, "DESC2"), d3 = fieldNumber(h, "DESC3");
  const Number d = (kOne - (kOne - d1 / kHundred) * (kOne - d2 / kHundred) * (kOne - d3 / kHundred)) * kHundred;
  title_ = "Factura de Compra  " + type + trimRight(numero);
  term_ = type == "CC" ? kCreditLabel : kCashLabel;

  if (!inventory::loadPostedLines(s_, *buffer_, {type, numero, supplier, issued, d, "COSTO_TOT", true}, totals_))
    return false;

  auto& vars = s_.rt.vars();
  auto declare = [&](const char* name, Value v) { vars.declarePrivate(name, std::move(v)); };
  const inventory::PartyCard card = inventory::findPartyCard(s_, supplier, "Prov", kSupplierNotRegistered);
  declare("MNUMERO", Value(numero));
  declare("MTIPOFAC", Value(type));
  declare("MTIPO", Value(term_));
  declare("MEMISION", Value(issued));
  declare("MVENCE", Value(fieldDate(h, "VENCE")));
  declare("MDIAS", Value(fieldNumber(h, "DIAS")));
  inventory::declarePartyCard(s_, supplier, card);
  declare("MDESC1", Value(d1));
  declare("MDESC2", Value(d2));
  declare("MDESC3", Value(d3));
  declare("MDSCTO", Value(d));
  declare("MOBSERVAC", Value(fieldText(h, "OBSERVAC")));
  inventory::declarePostedTotals(s_, totals_);
  return true;
}

bool PurchaseDetail::print() {
  if (!buffer_ || !buffer_->isOpen()) return false;
  buffer_->area().goTop();
  return accounts::runPrintAction(s_, kPurchasePrintAction);
}

}  // namespace orv::purchasing
