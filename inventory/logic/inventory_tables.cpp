// Opening and closing the inventory's tables.
#include "inventory/logic/inventory_tables.h"

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::inventory {

using tables::Status;

// Trims trailing blanks, then pads or cuts to kProductCodeWidth, so "AB" and "AB   " give the same
// 20-character key for seeks and scopes.
std::string productKey(std::string_view code) {
  return datastore::padRight(datastore::trimRight(code), kProductCodeWidth);
}

// Gives "" when the variable is not set or does not hold text, so an unset path reaches the open
// routine as an empty file name.
std::string pathVariable(datastore::Session& s, const char* name) {
  const expr::Value* v = s.rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

OpenedTable::OpenedTable(datastore::Session& s, const char* tableVar, const char* indexVar, const char* prefix,
                         bool quiet)
    : s_(s) {
  datastore::AreaKeeper keep(s.ws);
  alias_ = datastore::GETNEWALIAS(s, prefix);
  const std::string file = pathVariable(s, tableVar);
  std::vector<std::string> indexes;
  // The index list stays empty for a null or empty indexVar, so the table then opens without an
  // index.
  if (indexVar && *indexVar) indexes.push_back(pathVariable(s, indexVar));
  // The quiet path keeps openTable's own status; the ABRIR path only learns true or false, so its
  // failure is recorded as an I/O error naming the file.
  if (quiet) {
    auto area = datastore::openTable(s, {alias_, file, false, indexes, false});
    if (!area) {
      status_ = area.status();
      return;
    }
    area_ = *area;
    return;
  }
  if (!datastore::ABRIR(s, alias_, file, "S", indexes)) {
    status_ = Status::ioError("no se pudo abrir " + file);
    return;
  }
  // If the alias is not found, area_ stays null and isOpen answers false even though status_ is
  // ok.
  area_ = s.ws.find(alias_);
}

OpenedTable::~OpenedTable() {
  // A failed open leaves area_ null, so there is nothing to close.
  if (area_) s_.ws.close(area_->number());
}

bool OpenedTable::setOrder(std::string_view tag) {
  if (!area_) return false;
  Status st = area_->setOrder(tag);
  // Only a failure overwrites status_, and from then on isOpen answers false for this table.
  if (!st) status_ = st;
  return st.isOk();
}

StockTables::StockTables(datastore::Session& s, bool quiet)
    : acum_(s, "ORVACINV", "ORVACIX1", "AcIn", quiet), trans_(s, "ORVTRINV", "ORVTRINX", "TrIn", quiet) {
  // Each order is set only on a table that opened.
  if (acum_.isOpen()) acum_.setOrder("AcNoParte");
  if (trans_.isOpen()) trans_.setOrder("Control1");
}

std::uint32_t StockTables::findAccumulation(std::string_view code) {
  if (!acum_.isOpen()) return 0;
  tables::WorkArea& a = acum_.area();
  auto hit = a.seek(expr::Value(productKey(code)));
  // Record number 0 means "no row": the table is closed, the seek failed, or the key is absent.
  return (hit && *hit) ? a.recno() : 0;
}

}  // namespace orv::inventory
