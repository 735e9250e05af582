// Building and updating the workstation's cheque file.
#include "cheques/logic/cheque_file.h"

#include <vector>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/index_definitions.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::cheques {

using accounts::Movement;
using expr::Value;
using tables::Result;
using tables::Status;
using tables::WorkArea;

// The two names differ only in their suffix and share the company folder plus terminal-text
// prefix, so each workstation gets its own file and index pair; build resolves both texts through
// the session before touching disk.
std::string chequeFilePath(datastore::Session& s) { return s.companyFolder() + s.terminalText() + "OrvBufCh.dbf"; }
std::string chequeIndexPath(datastore::Session& s) { return s.companyFolder() + s.terminalText() + "OrvBufCx.cdx"; }

namespace {

// The meter is updated only after every 256th cheque movement walked (256, 512, …), not on each
// row.
constexpr long kMeterEvery = 256;

// One output row: `first` is the first movement met for the key and supplies every field but
// MONTO, while `sum` accumulates the MONTO of every movement sharing that key.
struct Group {
  Movement first;
  expr::Number sum;
};

// The groups of the cheque movements, in CODIGO (+ NUMERO) order.
Status readGroups(WorkArea& movi, ChequeFileLayout layout, std::vector<Group>& out, ui::Progress* meter) {
  // Order, record number and eof flag are saved so the caller's table is left as found after the
  // scoped walk.
  const int order = movi.order();
  const std::uint32_t recno = movi.recno();
  const bool atEnd = movi.eof();
  // The "CH" to "CH" scope on this tag limits the walk to cheque movements; if setting either
  // fails, the loop never runs and that error is returned after restoring.
  Status st = movi.setOrder("TipCodiNum");
  if (st) st = movi.setScope(Value("CH"), Value("CH"));
  long walked = 0;
  std::string key;
  for (st = st ? movi.goTop() : st; st && !movi.eof(); st = movi.skip(1)) {
    const std::string code = accounts::textOf(movi, "CODIGO");
    // Register groups by CODIGO alone, Chronology by CODIGO+NUMERO: movements A/001, A/001, A/002
    // make one register group but two chronology groups.
    const std::string next = layout == ChequeFileLayout::Register ? code : code + accounts::textOf(movi, "NUMERO");
    const expr::Number monto = accounts::numberOf(movi, "MONTO");
    // A group starts only when the key changes, so grouping relies on the tag keeping equal keys
    // adjacent.
    if (out.empty() || next != key) {
      out.push_back({accounts::readMovement(movi), expr::Number()});
      key = next;
    }
    // A cheque of 1000 followed by its deposit of -1000 leaves the group at 0, which build then
    // skips.
    out.back().sum = out.back().sum + monto;
    if (meter && ++walked % kMeterEvery == 0) meter->setValue(walked);
  }
  // At eof the caller is put back by goBottom then skip(1), otherwise by goTo of the saved record;
  // an error from the walk takes precedence over one from restoring.
  movi.clearScope();
  Status back = movi.setOrder(order);
  if (back) back = atEnd ? movi.goBottom() : movi.goTo(recno);
  if (back && atEnd && !movi.eof()) back = movi.skip(1);
  return st ? back : st;
}

// Appends a blank row and fills it from the group's first movement, with MONTO replaced by the
// group sum; it stops at the first failing put, leaving the appended row partly filled.
Status writeRow(WorkArea& a, const Movement& m, const expr::Number& monto) {
  ORV_RETURN_IF_ERROR(a.appendBlank());
  ORV_RETURN_IF_ERROR(a.put("CODIGO", Value(m.codigo)));
  ORV_RETURN_IF_ERROR(a.put("TIP", Value(m.tip)));
  ORV_RETURN_IF_ERROR(a.put("NUMERO", Value(m.numero)));
  ORV_RETURN_IF_ERROR(a.put("EMISION", Value(m.emision)));
  ORV_RETURN_IF_ERROR(a.put("VENCE", Value(m.vence)));
  ORV_RETURN_IF_ERROR(a.put("MONTO", Value(monto)));
  ORV_RETURN_IF_ERROR(a.put("DETALLE", Value(m.detalle)));
  ORV_RETURN_IF_ERROR(a.put("COMPROBA", Value(m.comproba)));
  ORV_RETURN_IF_ERROR(a.put("NUM_CHE", Value(m.numChe)));
  ORV_RETURN_IF_ERROR(a.put("BANCO", Value(m.banco)));
  return a.put("SLD_ACUM", Value(m.sldAcum));
}

// Of the index definitions for OrvBufCh, the tag named "CODIGO" is created only in Register layout
// and every other one only in Chronology; the layout's controlling tag is then selected.
Status createTags(WorkArea& a, const std::string& cdx, ChequeFileLayout layout) {
  for (const datastore::IndexDef& d : datastore::otherIndexDefinitions()) {
    if (d.table != "OrvBufCh") continue;
    const bool registerTag = d.tag == "CODIGO";
    if (registerTag != (layout == ChequeFileLayout::Register)) continue;
    ORV_RETURN_IF_ERROR(a.createTag(cdx, {.name = d.tag, .keyExpr = d.keyExpression, .forExpr = d.condition}));
  }
  return a.setOrder(layout == ChequeFileLayout::Register ? "CODIGO" : "VENCEBANC");
}

}  // namespace

Result<std::unique_ptr<ChequeFile>> ChequeFile::build(datastore::Session& s, WorkArea& movements,
                                                      ChequeFileLayout layout, ui::Progress* meter) {
  const datastore::CatalogEntry* entry = datastore::findCatalogEntry("ORVBUFCH.INI");
  if (!entry) return Status::notFound("estructura no definida: ORVBUFCH.INI");
  // The meter's total is the whole movement table's count (0 when unknown), although only cheque
  // movements advance it.
  if (meter) {
    auto n = movements.recCount();
    meter->setTotal(n ? static_cast<long>(*n) : 0);
  }
  std::vector<Group> groups;
  // Groups are read before the old file is erased, so a failure here leaves the previous file in
  // place.
  ORV_RETURN_IF_ERROR(readGroups(movements, layout, groups, meter));

  auto path = datastore::resolvePath(s, chequeFilePath(s));
  if (!path) return path.status();
  auto cdx = datastore::resolvePath(s, chequeIndexPath(s));
  if (!cdx) return cdx.status();
  ORV_RETURN_IF_ERROR(datastore::makeFolder(path->parent_path()));
  // Removal errors go into `ec` and are ignored, so a missing old file or index is not an error.
  std::error_code ec;
  std::filesystem::remove(*path, ec);
  std::filesystem::remove(*cdx, ec);
  ORV_RETURN_IF_ERROR(tables::createTable(path->string(), datastore::toDescriptors(datastore::catalogFields(*entry))));
  auto area = datastore::openTable(s, {datastore::GETNEWALIAS(s, "BfCh"), chequeFilePath(s), true, {}, false});
  if (!area) return area.status();
  // The object keeps references to the session and the opened area; its destructor closes that
  // area.
  std::unique_ptr<ChequeFile> file(new ChequeFile(s, **area, layout));
  for (const Group& g : groups) {
    // The zero test is made on the value from accounts::money, so the skip decision and the
    // written MONTO use the same amount.
    const expr::Number monto = accounts::money(g.sum);
    if (monto.isZero()) continue;
    ORV_RETURN_IF_ERROR(writeRow(file->area_, g.first, monto));
  }
  // Tags are built after all rows are appended, then the commit and goTop leave the area on the
  // first row of the controlling order.
  ORV_RETURN_IF_ERROR(createTags(file->area_, cdx->string(), layout));
  ORV_RETURN_IF_ERROR(file->area_.commit());
  ORV_RETURN_IF_ERROR(file->area_.goTop());
  if (meter) {
    // The meter ends on the full table count, matching the total set at the start.
    auto n = movements.recCount();
    meter->setValue(n ? static_cast<long>(*n) : 0);
  }
  return file;
}

// Closes the cheque table in the session's workspace by its area number.
ChequeFile::~ChequeFile() { s_.ws.close(area_.number()); }

// Seeks the counterparty's code key in the current order, so the Register layout's "CODIGO" tag
// must be controlling. An existing row of 500 with amount -500 reaches zero and is deleted.
Status ChequeFile::addToCounterparty(const std::string& code, const expr::Number& amount) {
  const std::string key = accounts::codeKey(code);
  auto hit = area_.seek(Value(key));
  if (!hit) return hit.status();
  if (*hit) {
    const expr::Number monto = accounts::money(accounts::numberOf(area_, "MONTO") + amount);
    if (monto.isZero()) return area_.deleteRecord();
    ORV_RETURN_IF_ERROR(area_.put("MONTO", Value(monto)));
    return area_.flush();
  }
  // No row and a zero amount: nothing is appended and the area stays where the failed seek left
  // it.
  if (accounts::money(amount).isZero()) return Status::ok();
  ORV_RETURN_IF_ERROR(area_.appendBlank());
  // A new row gets only CODIGO, TIP and MONTO; every other field stays blank.
  ORV_RETURN_IF_ERROR(area_.put("CODIGO", Value(key)));
  ORV_RETURN_IF_ERROR(area_.put("TIP", Value("CH")));
  ORV_RETURN_IF_ERROR(area_.put("MONTO", Value(accounts::money(amount))));
  return area_.flush();
}

Status ChequeFile::removeCheque(const std::string& code, const std::string& number) {
  // The seek by code plus number needs "CODIGONUME"; the order goes back to "VENCEBANC" whether or
  // not a row was found, and a seek or delete error takes precedence over one from restoring the
  // order.
  ORV_RETURN_IF_ERROR(area_.setOrder("CODIGONUME"));
  auto hit = area_.seek(Value(accounts::codeKey(code) + accounts::numberKey(number)));
  Status st = hit.status();
  if (st && *hit) st = area_.deleteRecord();
  Status back = area_.setOrder("VENCEBANC");
  return st ? back : st;
}

}  // namespace orv::cheques
