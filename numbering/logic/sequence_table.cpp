// Opening OrvNuDoc for one sequence operation.
#include "numbering/logic/sequence_table.h"

#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/sequence_number.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::numbering {
namespace {

std::string pathVariable(datastore::Session& s, const char* var, bool index) {
  const expr::Value* v = s.rt.vars().find(var);
  if (v && v->isText() && !v->text().empty()) return v->text();
  const datastore::TablePaths* t = datastore::findTablePaths(var);
  if (!t) return {};
  return index ? datastore::indexPathText(*t, s.companyFolder()) : datastore::tablePathText(*t, s.companyFolder());
}

}  // namespace

std::string companyTablePath(datastore::Session& s, const char* tableVar) { return pathVariable(s, tableVar, false); }

std::string companyIndexPath(datastore::Session& s, const char* tableVar) {
  const datastore::TablePaths* t = datastore::findTablePaths(tableVar);
  if (!t || !*t->indexVar) return {};
  return pathVariable(s, t->indexVar, true);
}

SequenceTable::SequenceTable(datastore::Session& s) : s_(s), keep_(s.ws) {
  const std::string alias = datastore::GETNEWALIAS(s, "NuDc");
  if (datastore::ABRIR(s, alias, companyTablePath(s, "ORVNUDOC"), "S", {companyIndexPath(s, "ORVNUDOC")}))
    area_ = s.ws.find(alias);
}

SequenceTable::~SequenceTable() {
  if (area_) s_.ws.close(area_->number());
}

bool SequenceTable::find(std::string_view code) { return datastore::findSequenceRow(*area_, code); }

std::string SequenceTable::currentNumber() {
  auto v = area_->get("NUM_INI");
  return (v && v->isText()) ? v->text() : std::string();
}

}  // namespace orv::numbering
