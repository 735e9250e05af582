// initializeProgramDirectory: catalogue, its index, templates.
#include "datastore/logic/program_setup.h"

#include <filesystem>
#include <set>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/template_rows.h"
#include "datastore/logic/text_util.h"
#include "tables/table_ops.h"
#include "tables/table_paths.h"
#include "tables/work_area.h"

namespace orv::datastore {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;
using tables::WorkArea;

namespace {

// Name of the scratch folder under the program directory where new catalogue and template tables
// are built before being renamed to their final path.
constexpr const char* kWorkFolder = ".orvsetup";

Result<fs::path> programFile(Session& s, const std::string& name) { return resolvePath(s, name); }

// Opens the file exclusively, with no alias given, in the lowest free work area; the catalogue
// index and the template builds need no other user holding the table.
Result<WorkArea*> openExclusive(Session& s, const fs::path& p) {
  return s.ws.open(p.string(), "", {tables::ShareMode::Exclusive, false, {}}, s.ws.lowestFree());
}

// Builds a table in the work folder with `fill`, then renames it (memo
// first) to `target`.
template <class Fill>
Status buildInPlace(Session& s, const fs::path& target, const std::vector<FieldDef>& fields, Fill fill) {
  // The draft takes the target's file name inside the work folder, so the memo path derived from
  // it matches the one derived from the target.
  const fs::path work = s.programDir / kWorkFolder;
  ORV_RETURN_IF_ERROR(makeFolder(work));
  const fs::path draft = work / target.filename();
  ORV_RETURN_IF_ERROR(tables::createTable(draft.string(), toDescriptors(fields)));
  {
    auto area = openExclusive(s, draft);
    if (!area) return area.status();
    AreaCloser close(s.ws, (*area)->number());
    ORV_RETURN_IF_ERROR(fill(**area));
    ORV_RETURN_IF_ERROR((*area)->commit());
  }
  // The memo is moved before the table: if the start dies between the two renames, the target
  // table is still absent, so the next start builds it again.
  const fs::path draftMemo = tables::memoPathFor(draft.string());
  if (fs::exists(draftMemo))
    ORV_RETURN_IF_ERROR(renameDurably(draftMemo, tables::memoPathFor(target.string())));
  ORV_RETURN_IF_ERROR(renameDurably(draft, target));
  std::error_code ec;
  // Removing a directory succeeds only when it is empty; the error code swallows a failure, which
  // leaves the folder but does not fail the setup.
  fs::remove(work, ec);
  return Status::ok();
}

Status appendCatalogRow(WorkArea& a, const CatalogEntry& e) {
  ORV_RETURN_IF_ERROR(a.appendBlank());
  ORV_RETURN_IF_ERROR(a.put("ARCHIVO", expr::Value(e.key)));
  return a.put("ESTRUCTURA", expr::Value(e.structureText));
}

// The catalogue's own layout comes from its entry "ORVBASES.EST" in the shipped catalogue, and
// every shipped entry becomes one row.
Status createCatalog(Session& s, const fs::path& target) {
  const CatalogEntry* self = findCatalogEntry("ORVBASES.EST");
  if (!self) return Status::invalid("falta la estructura del catálogo");
  return buildInPlace(s, target, catalogFields(*self), [&](WorkArea& a) -> Status {
    for (const CatalogEntry& e : builtinCatalog()) ORV_RETURN_IF_ERROR(appendCatalogRow(a, e));
    return Status::ok();
  });
}

// Appends the rows of keys the installed catalogue does not have (keeping
// its index, when it has one, up to date).
Status completeCatalog(Session& s, const fs::path& catalog) {
  tables::OpenOptions opt;
  auto cdx = programFile(s, kCatalogIndex);
  // The index is attached when it exists, so the rows appended below also enter it; before the
  // index exists, ensureCatalogIndex builds it afterwards over all rows.
  if (cdx && fs::exists(*cdx)) opt.indexes.push_back(cdx->string());
  auto area = s.ws.open(catalog.string(), "", opt, s.ws.lowestFree());
  // A busy catalogue (held by another user) is not an error: completing is skipped and happens on
  // a later start.
  if (!area) return area.status().isBusy() ? Status::ok() : area.status();
  WorkArea& a = **area;
  AreaCloser close(s.ws, a.number());
  std::set<std::string> keys;
  ORV_RETURN_IF_ERROR(a.goTop());
  while (!a.eof()) {
    auto v = a.get("ARCHIVO");
    // Stored keys are trimmed and upper-cased before the comparison, so a stored "orvnudoc.dbf "
    // counts as present for the key "ORVNUDOC.DBF"; values that are not text are ignored.
    if (v && v->isText()) keys.insert(upperAscii(trimBoth(v->text())));
    ORV_RETURN_IF_ERROR(a.skip(1));
  }
  for (const CatalogEntry& e : builtinCatalog())
    if (!keys.count(e.key)) ORV_RETURN_IF_ERROR(appendCatalogRow(a, e));
  return a.commit();
}

// The index is built only when its file is missing; creating the tag needs the exclusive open, and
// a busy catalogue defers it to a later start; the tag leaves deleted rows out.
Status ensureCatalogIndex(Session& s, const fs::path& catalog) {
  auto cdx = programFile(s, kCatalogIndex);
  if (!cdx) return cdx.status();
  if (fs::exists(*cdx)) return Status::ok();
  auto area = openExclusive(s, catalog);
  if (!area) return area.status().isBusy() ? Status::ok() : area.status();
  AreaCloser close(s.ws, (*area)->number());
  tables::TagInfo tag;
  tag.name = "Archivo";
  tag.keyExpr = "ARCHIVO";
  tag.forExpr = "!Deleted()";
  ORV_RETURN_IF_ERROR((*area)->createTag(cdx->string(), tag));
  return (*area)->commit();
}

// Numeric fields get the text parsed as a number, and text that does not parse becomes a default
// Number; fields of every other type receive the text as it is.
expr::Value templateValue(const FieldDef& f, const std::string& text) {
  if (f.type == 'N') {
    auto n = expr::Number::parse(text);
    return expr::Value(n ? *n : expr::Number());
  }
  return expr::Value(text);
}

Status createTemplateData(Session& s, const TemplateTable& t, const fs::path& target) {
  const CatalogEntry* e = findCatalogEntry(t.structureKey);
  if (!e) return Status::invalid("falta la estructura " + t.structureKey);
  const std::vector<FieldDef> fields = catalogFields(*e);
  return buildInPlace(s, target, fields, [&](WorkArea& a) -> Status {
    for (const TemplateRow& row : t.rows) {
      ORV_RETURN_IF_ERROR(a.appendBlank());
      for (const auto& [name, value] : row) {
        // Template column names match fields case-insensitively, and the put uses the structure's
        // own spelling; a name with no matching field is skipped.
        for (const FieldDef& f : fields)
          if (equalsIgnoreCase(f.name, name)) ORV_RETURN_IF_ERROR(a.put(f.name, templateValue(f, value)));
      }
    }
    return Status::ok();
  });
}

}  // namespace

Status initializeProgramDirectory(Session& s) {
  AreaKeeper keep(s.ws);
  auto catalog = programFile(s, kCatalogFile);
  if (!catalog) return catalog.status();
  // An existing catalogue is only completed, a missing one is built whole, and the index step runs
  // after either.
  ORV_RETURN_IF_ERROR(fs::exists(*catalog) ? completeCatalog(s, *catalog) : createCatalog(s, *catalog));
  ORV_RETURN_IF_ERROR(ensureCatalogIndex(s, *catalog));
  for (const CatalogEntry& e : builtinCatalog()) {
    auto path = programFile(s, e.key);
    if (!path) return path.status();
    const std::vector<FieldDef> fields = catalogFields(e);
    // The empty tables are created directly at their path rather than through the work folder, and
    // only when the file is missing and templateMayBeWritten allows it.
    if (!fs::exists(*path) && templateMayBeWritten(s, e.key, fields))
      ORV_RETURN_IF_ERROR(tables::createTable(path->string(), toDescriptors(fields)));
  }
  for (const TemplateTable& t : templateTables()) {
    auto path = programFile(s, t.fileName);
    if (!path) return path.status();
    // Template data is built only when its file is absent, so rows the user has changed are never
    // replaced.
    if (!fs::exists(*path)) ORV_RETURN_IF_ERROR(createTemplateData(s, t, *path));
  }
  return Status::ok();
}

}  // namespace orv::datastore
