// Own row, template rows and the statement base of a new company.
#include "companies/logic/company_seed.h"

#include <filesystem>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/template_rows.h"
#include "numbering/logic/sequence_table.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"

namespace orv::companies {

using datastore::Session;
using tables::Status;
using tables::WorkArea;

namespace {

// Opens the selected company's table of `tableVar` with its index, both paths taken from
// numbering's company paths, under a new alias made from `prefix`.
tables::Result<WorkArea*> openCompanyTable(Session& s, const char* tableVar, const char* prefix) {
  return datastore::openTable(s, {datastore::GETNEWALIAS(s, prefix),
                                  numbering::companyTablePath(s, tableVar),
                                  false,
                                  {numbering::companyIndexPath(s, tableVar)},
                                  true});
}

Status putText(WorkArea& a, const char* field, const std::string& value) { return a.put(field, expr::Value(value)); }

// Appends a blank row and fills it from the template's field/text pairs. A field the table lacks
// is skipped, and each text is converted to the field's type; when the conversion gives nil, the
// field keeps its blank value. The first failing write returns with the row already appended and
// only partly filled.
Status appendTemplateRow(WorkArea& a, const datastore::TemplateRow& row) {
  ORV_RETURN_IF_ERROR(a.appendBlank());
  for (const auto& [field, text] : row) {
    const int pos = a.fieldPos(field);
    if (pos < 0) continue;
    const auto& desc = a.header().fields[static_cast<std::size_t>(pos)].desc;
    expr::Value v = tables::convertForField(expr::Value(text), desc);
    if (!v.isNil()) ORV_RETURN_IF_ERROR(a.put(pos, v));
  }
  return Status::ok();
}

// Finds the shipped template whose structure key equals that of the table variable's paths.
// Returns nullptr when the variable has no paths or no template carries that key.
const datastore::TemplateTable* shippedTemplate(const char* tableVar) {
  for (const auto& t : datastore::templateTables())
    if (datastore::findTablePaths(tableVar) && t.structureKey == datastore::findTablePaths(tableVar)->structureKey)
      return &t;
  return nullptr;
}

}  // namespace

// Writes the fields in this order and stops at the first refused one, leaving the earlier ones
// written. DPTO is always "EMPR".
Status writeOwnRow(WorkArea& a, const CompanyForm& f) {
  ORV_RETURN_IF_ERROR(putText(a, "DPTO", "EMPR"));
  ORV_RETURN_IF_ERROR(putText(a, "CODIGO", f.code));
  ORV_RETURN_IF_ERROR(putText(a, "EMPRESA", f.name));
  ORV_RETURN_IF_ERROR(putText(a, "NIT", f.nit));
  ORV_RETURN_IF_ERROR(putText(a, "REPRESENT", f.represent));
  ORV_RETURN_IF_ERROR(putText(a, "DIRECCION", f.address));
  ORV_RETURN_IF_ERROR(putText(a, "TELEFONOS", f.phones));
  ORV_RETURN_IF_ERROR(putText(a, "FAX", f.fax));
  ORV_RETURN_IF_ERROR(putText(a, "CIUDAD", f.city));
  ORV_RETURN_IF_ERROR(putText(a, "EMAIL", f.email));
  return a.put("TEXTO", expr::Value(f.notes));
}

Status appendOwnRow(Session& s, const CompanyForm& form) {
  // The keeper puts the previously selected area back on return, and the closer closes the new
  // area on every path, including the early error returns.
  datastore::AreaKeeper keep(s.ws);
  auto area = openCompanyTable(s, "ORVCLNT", "Clie");
  if (!area) return area.status();
  datastore::AreaCloser close(s.ws, (*area)->number());
  ORV_RETURN_IF_ERROR((*area)->appendBlank());
  ORV_RETURN_IF_ERROR(writeOwnRow(**area, form));
  ORV_RETURN_IF_ERROR((*area)->commit());
  return (*area)->unlockAll();
}

Status seedFromTemplate(Session& s, const char* tableVar) {
  const datastore::TemplateTable* shipped = shippedTemplate(tableVar);
  datastore::AreaKeeper keep(s.ws);
  auto area = openCompanyTable(s, tableVar, "Tmpl");
  if (!area) return area.status();
  WorkArea& a = **area;
  datastore::AreaCloser close(s.ws, a.number());
  std::uint32_t added = 0;
  auto source = shipped ? datastore::resolvePath(s, shipped->fileName)
                        : tables::Result<std::filesystem::path>(Status::notFound("sin plantilla"));
  if (source && std::filesystem::exists(*source)) {
    auto n = a.appendFrom(source->string());
    if (!n) return n.status();
    added = *n;
  }
  // The shipped rows are used only when a template exists and its file cannot be resolved or does
  // not exist, or, for ORVNUDOC only, when the file added no rows. So an existing but empty
  // ORVBALAN file leaves the table empty, and a table without a shipped template gets no rows at
  // all.
  const bool useShipped =
      shipped && (!source || !std::filesystem::exists(*source) || (added == 0 && std::string(tableVar) == "ORVNUDOC"));
  if (useShipped)
    for (const auto& row : shipped->rows) ORV_RETURN_IF_ERROR(appendTemplateRow(a, row));
  ORV_RETURN_IF_ERROR(a.commit());
  return a.unlockAll();
}

void buildStatementBase(Session& s) {
  // Nothing happens unless GENBASEPYG is registered. An exception from it is logged and not passed
  // on, so the caller carries on.
  if (!s.rt.functions().contains("GENBASEPYG")) return;
  try {
    s.rt.call("GENBASEPYG", {});
  } catch (const std::exception& e) {
    s.log.error("GENBASEPYG", e.what());
  }
}

}  // namespace orv::companies
