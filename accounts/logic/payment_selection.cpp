// The workstation's payment selection file.
#include "accounts/logic/payment_selection.h"

#include "accounts/logic/account_kind.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/text_util.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"

namespace orv::accounts {

using expr::Number;
using expr::Value;
using tables::Result;
using tables::Status;

std::string paymentSelectionPath(datastore::Session& s) {
  // Plain concatenation: any separator between the parts must come from the folder or terminal
  // text.
  return s.companyFolder() + s.terminalText() + "OrvBufPg.dbf";
}

Result<std::unique_ptr<PaymentSelection>> PaymentSelection::create(datastore::Session& s) {
  const datastore::CatalogEntry* entry = datastore::findCatalogEntry("ORVBUFPG.INI");
  if (!entry) return Status::notFound("estructura no definida: ORVBUFPG.INI");
  const std::string text = paymentSelectionPath(s);
  auto path = datastore::resolvePath(s, text);
  if (!path) return path.status();
  ORV_RETURN_IF_ERROR(datastore::makeFolder(path->parent_path()));
  std::error_code ec;
  // A failure to remove, for example when no file exists yet, is ignored; createTable then writes
  // a new file at the same path.
  std::filesystem::remove(*path, ec);
  ORV_RETURN_IF_ERROR(tables::createTable(path->string(), datastore::toDescriptors(datastore::catalogFields(*entry))));
  auto area = datastore::openTable(s, {datastore::GETNEWALIAS(s, "BfPg"), text, true, {}, false});
  if (!area) return area.status();
  return std::unique_ptr<PaymentSelection>(new PaymentSelection(s, **area));
}

PaymentSelection::~PaymentSelection() { s_.ws.close(area_.number()); }

std::vector<PaymentRow> PaymentSelection::rows() {
  std::vector<PaymentRow> out;
  // The walk stops at the first failed move as well as at end of file, so a read error yields a
  // shorter list rather than an error.
  for (Status st = area_.goTop(); st && !area_.eof(); st = area_.skip(1))
    out.push_back({textOf(area_, "DOCUM"), numberOf(area_, "VLR_FAC"), numberOf(area_, "PAGO"),
                   dateOf(area_, "EMISION"), textOf(area_, "NUM_CHE")});
  return out;
}

bool PaymentSelection::empty() {
  area_.goTop();
  return area_.eof();
}

// Trailing blanks are removed on both sides, so a stored value padded with blanks still matches.
// Each call reads every row.
bool PaymentSelection::contains(const std::string& docum) {
  const std::string wanted = datastore::trimRight(docum);
  for (const PaymentRow& r : rows())
    if (datastore::trimRight(r.docum) == wanted) return true;
  return false;
}

Result<bool> PaymentSelection::add(const OpenDocument& doc, expr::Date date) {
  // A duplicate label returns false without touching the file. PAGO starts as the whole balance,
  // and EMISION is the given date, not the document's own date.
  if (contains(doc.label)) return false;
  ORV_RETURN_IF_ERROR(area_.appendBlank());
  ORV_RETURN_IF_ERROR(area_.put("DOCUM", Value(doc.label)));
  ORV_RETURN_IF_ERROR(area_.put("VLR_FAC", Value(money(doc.value))));
  ORV_RETURN_IF_ERROR(area_.put("PAGO", Value(money(doc.balance))));
  ORV_RETURN_IF_ERROR(area_.put("EMISION", Value(date)));
  ORV_RETURN_IF_ERROR(area_.put("NUM_CHE", Value(doc.numChe)));
  ORV_RETURN_IF_ERROR(area_.flush());
  return true;
}

// Leaves the area on the row for the caller to write. Index 3 skips three times from the top;
// running past the last row ends at eof and gives Invalid.
Status PaymentSelection::goToRow(int index) {
  ORV_RETURN_IF_ERROR(area_.goTop());
  if (index < 0) return Status::invalid("fila inexistente");
  for (int i = 0; i < index && !area_.eof(); ++i) ORV_RETURN_IF_ERROR(area_.skip(1));
  if (area_.eof()) return Status::invalid("fila inexistente");
  return Status::ok();
}

Status PaymentSelection::remove(int index) {
  ORV_RETURN_IF_ERROR(goToRow(index));
  ORV_RETURN_IF_ERROR(area_.deleteRecord());
  // pack drops the deleted row physically, so every later row's index falls by one; the area is
  // left at the top.
  ORV_RETURN_IF_ERROR(area_.pack());
  return area_.goTop();
}

Status PaymentSelection::removeRecord(std::uint32_t recno) {
  ORV_RETURN_IF_ERROR(area_.goTo(recno));
  if (area_.eof()) return Status::invalid("fila inexistente");
  ORV_RETURN_IF_ERROR(area_.deleteRecord());
  ORV_RETURN_IF_ERROR(area_.pack());
  return area_.goTop();
}

Status PaymentSelection::setAmount(int index, const Number& amount) {
  // The zero check comes before any move, so a refused amount leaves the area where it was.
  if (money(amount).isZero()) return Status::invalid("el valor no puede ser cero");
  ORV_RETURN_IF_ERROR(goToRow(index));
  ORV_RETURN_IF_ERROR(area_.put("PAGO", Value(money(amount))));
  return area_.flush();
}

Status PaymentSelection::setAmountOfRecord(std::uint32_t recno, const Number& amount) {
  if (money(amount).isZero()) return Status::invalid("el valor no puede ser cero");
  ORV_RETURN_IF_ERROR(area_.goTo(recno));
  // A record number beyond the file leaves the area at eof and is refused.
  if (area_.eof()) return Status::invalid("fila inexistente");
  ORV_RETURN_IF_ERROR(area_.put("PAGO", Value(money(amount))));
  return area_.flush();
}

Status PaymentSelection::clear() { return area_.zap(); }

Number PaymentSelection::valuesTotal() {
  Number total;
  // Each total adds the raw values and rounds once at the end through money().
  for (const PaymentRow& r : rows()) total = total + r.vlrFac;
  return money(total);
}

Number PaymentSelection::amountsTotal() {
  Number total;
  for (const PaymentRow& r : rows()) total = total + r.pago;
  return money(total);
}

}  // namespace orv::accounts
