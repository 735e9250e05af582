// DUPLIEMPR, COPYEMPR, DUPLIFILES, LLENAACUMUL.
#include "companies/logic/company_copy.h"
#include "companies/logic/company_creation.h"
#include "companies/logic/company_selection.h"
#include "companies/logic/source_locks.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/sequence_table.h"
#include "tables/work_area.h"

namespace orv::companies {

namespace fs = std::filesystem;
using datastore::Session;
using tables::Status;
using tables::WorkArea;

namespace {

using RowValues = std::vector<std::pair<int, expr::Value>>;

// Opens a company table by its ORV variable name, together with its index file; `exclusive`
// decides whether other terminals may share it.
tables::Result<WorkArea*> openCompanyTable(Session& s, const std::string& alias, const char* tableVar, bool exclusive) {
  return datastore::openTable(
      s,
      {alias, numbering::companyTablePath(s, tableVar), exclusive, {numbering::companyIndexPath(s, tableVar)}, true});
}

// False both when the seek itself fails and when "00000000" is not found in order 1.
bool seekOwnRow(WorkArea& clnt) {
  clnt.setOrder(1);
  auto found = clnt.seek(expr::Value(std::string(kOwnRowCode)));
  return found && *found;
}

// The new company's own row, every field, read before the copy.
std::optional<RowValues> readOwnRow(Session& s) {
  // AreaKeeper restores the previously selected area and AreaCloser closes this table on every
  // return.
  datastore::AreaKeeper keep(s.ws);
  auto clnt = openCompanyTable(s, datastore::GETNEWALIAS(s, "Clie"), "ORVCLNT", false);
  if (!clnt) return std::nullopt;
  datastore::AreaCloser close(s.ws, (*clnt)->number());
  WorkArea& a = **clnt;
  // Takes the first row in order 1 rather than seeking "00000000"; an empty table gives nullopt.
  a.setOrder(1);
  a.goTop();
  if (a.eof()) return std::nullopt;
  RowValues values;
  for (int i = 0; i < a.fieldCount(); ++i) {
    auto v = a.get(i);
    // Memo fields are kept as text values; a field that cannot be read is skipped, so indices may
    // have gaps.
    if (v) values.emplace_back(i, v->type() == expr::Type::Memo ? expr::Value(v->text()) : *v);
  }
  return values;
}

// Writes the own row back over the copied "00000000" (appended when the copy has none).
void restoreOwnRow(Session& s, const RowValues& values) {
  // Overwrites the copied counterparty table's own row with the values read from the new company
  // before the copy.
  datastore::AreaKeeper keep(s.ws);
  auto clnt = openCompanyTable(s, datastore::GETNEWALIAS(s, "Clie"), "ORVCLNT", false);
  if (!clnt) return;
  datastore::AreaCloser close(s.ws, (*clnt)->number());
  WorkArea& a = **clnt;
  Status st;
  // When found, the row is locked and overwritten; when missing, the user is told and a blank row
  // is appended and filled.
  if (seekOwnRow(a)) {
    st = a.lockRecord();
  } else {
    s.ui.message("Inconsistencia en los datos", "Atención......", ui::Icon::Stop);
    st = a.appendBlank();
  }
  // Writes by field position, using the index recorded at read time, and stops at the first failed
  // put.
  for (std::size_t i = 0; i < values.size() && st; ++i) st = a.put(values[i].first, values[i].second);
  if (st) st = a.commit();
  // Locks are released whether or not the writes and the commit succeeded.
  a.unlockAll();
  if (!st) s.ui.message("No se pudo grabar la ficha de la empresa.;" + st.toString(), "Error.....", ui::Icon::Stop);
}

// Appends one row with `keyField` := the key of every row of `from` that `wanted` accepts.
Status appendKeys(WorkArea& from, const char* fromField, WorkArea& to, const char* keyField,
                  const std::function<bool(WorkArea&)>& wanted) {
  // Walks `from` in order 0; every row that `wanted` accepts adds one blank row to `to`, holding
  // only the key.
  from.setOrder(0);
  for (from.goTop(); !from.eof(); from.skip(1)) {
    if (!wanted(from)) continue;
    auto key = from.get(fromField);
    if (!key) return key.status();
    ORV_RETURN_IF_ERROR(to.appendBlank());
    ORV_RETURN_IF_ERROR(to.put(keyField, *key));
  }
  // One commit after all appends; a source with no accepted rows still commits and returns its
  // status.
  return to.commit();
}

std::string dptoOf(WorkArea& a) {
  auto v = a.get("DPTO");
  return (v && v->isText()) ? datastore::trimBoth(v->text()) : std::string();
}

// One accumulator row in ORVACINV for each product's NO_PARTE; the accumulator table is opened
// exclusively.
Status seedProducts(Session& s) {
  auto acc = openCompanyTable(s, "ProdAcum", "ORVACINV", true);
  if (!acc) return acc.status();
  datastore::AreaCloser closeAcc(s.ws, (*acc)->number());
  auto prod = datastore::openTable(s, {"Product", numbering::companyTablePath(s, "ORVPROD"), false, {}, true});
  if (!prod) return prod.status();
  datastore::AreaCloser closeProd(s.ws, (*prod)->number());
  return appendKeys(**prod, "NO_PARTE", **acc, "NO_PARTE", [](WorkArea&) { return true; });
}

Status seedCounterparties(Session& s) {
  auto pag = openCompanyTable(s, "ProvAcum", "ORVACPAG", true);
  if (!pag) return pag.status();
  datastore::AreaCloser closePag(s.ws, (*pag)->number());
  auto cob = openCompanyTable(s, "ClieAcum", "ORVACCOB", true);
  if (!cob) return cob.status();
  datastore::AreaCloser closeCob(s.ws, (*cob)->number());
  // The counterparties are opened shared and without an index, because appendKeys only walks them.
  auto clnt = datastore::openTable(s, {"Terceros", numbering::companyTablePath(s, "ORVCLNT"), false, {}, true});
  if (!clnt) return clnt.status();
  datastore::AreaCloser closeClnt(s.ws, (*clnt)->number());
  // DPTO is trimmed, so " CLIE " counts; clients feed ORVACCOB first, and when that fails ORVACPAG
  // is never seeded; rows with any other DPTO are skipped.
  ORV_RETURN_IF_ERROR(appendKeys(**clnt, "CODIGO", **cob, "CODIGO", [](WorkArea& a) { return dptoOf(a) == "CLIE"; }));
  return appendKeys(**clnt, "CODIGO", **pag, "CODIGO", [](WorkArea& a) { return dptoOf(a) == "PROV"; });
}

}  // namespace

// Each chosen option adds its tables, memo and index files; with no option chosen the list is
// empty and nothing is copied.
std::vector<std::string> duplicationFiles(const DuplicationOptions& o) {
  std::vector<std::string> files;
  if (o.products)
    files.insert(files.end(), {"OrvLinea.dbf", "OrvLinex.cdx", "OrvProd.dbf", "OrvProd.fpt", "OrvProdx.cdx"});
  if (o.counterparties) files.insert(files.end(), {"OrvClnt.dbf", "OrvClnt.fpt", "OrvClntx.cdx"});
  if (o.plan) files.insert(files.end(), {"OrvBalan.dbf", "OrvBlncx.cdx"});
  return files;
}

bool LLENAACUMUL(Session& s, const DuplicationOptions& options) {
  datastore::AreaKeeper keep(s.ws);
  Status st;
  // Counterparties are seeded only if the product seeding succeeded; one message reports whichever
  // step failed.
  if (options.products) st = seedProducts(s);
  if (st && options.counterparties) st = seedCounterparties(s);
  if (!st) {
    s.ui.message("No se pudieron crear los acumulados.;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return true;
}

bool DUPLIFILES(Session& s, CompanyScreens& screens, const std::string& sourceCamino,
                const DuplicationOptions& options) {
  const std::vector<std::string> files = duplicationFiles(options);
  // Nothing selected: true at once, without locking or seeding.
  if (files.empty()) return true;
  std::vector<fs::path> sources, targets;
  for (const std::string& f : files) {
    // Source paths get an explicit "\\", while target paths are appended straight to
    // companyFolder(), which must therefore already end with a separator.
    auto src = datastore::resolvePath(s, sourceCamino + "\\" + f);
    auto tgt = datastore::resolvePath(s, s.companyFolder() + f);
    // Every path is resolved before any lock or copy, so one unresolvable name aborts with nothing
    // touched.
    if (!src || !tgt) return false;
    sources.push_back(*src);
    targets.push_back(*tgt);
  }
  {
    // Locks live only inside this block and are released before LLENAACUMUL reopens the new
    // company's tables.
    SourceLocks locks(s);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& f = files[i];
      // Only source ".dbf" tables (any case) are opened and locked; memo and index files are
      // copied under their table's lock.
      const bool table = f.size() > 4 && datastore::equalsIgnoreCase(f.substr(f.size() - 4), ".dbf");
      if (table && fs::exists(sources[i]) && !locks.open(sourceCamino + "\\" + f)) return false;
    }
    if (!locks.lockAll()) return false;
    if (!COPYFILES(s, screens, sources, targets, kDuplicationBlock)) return false;
  }
  return LLENAACUMUL(s, options);
}

bool COPYEMPR(Session& s, CompanyScreens& screens, const CompanyRow& source, const DuplicationOptions& options) {
  // The source folder is validated before DATOSEMPR creates anything.
  if (!companyFolderPath(s, source.camino)) {
    s.ui.message("La carpeta de la empresa no es válida: " + source.camino, "Atención", ui::Icon::Stop);
    return false;
  }
  // The register is closed before DATOSEMPR 'I', which creates the new company and makes it the
  // working company.
  s.ws.close(kRegisterAlias);
  if (!DATOSEMPR(s, screens, 'I')) return false;
  // Read before the copy, because copying OrvClnt.dbf replaces the new company's own row with the
  // source's.
  std::optional<RowValues> own = readOwnRow(s);
  bool ok = DUPLIFILES(s, screens, source.camino, options);
  // Restored only when counterparties were copied, and even when the copy failed.
  if (own && options.counterparties) restoreOwnRow(s, *own);
  s.ws.closeAll();
  return ok;
}

void DUPLIEMPR(Session& s, CompanyScreens& screens) {
  auto rows = [&s]() {
    std::vector<CompanyRow> out;
    auto reg = openRegister(s);
    if (reg) out = readRegister(**reg);
    return out;
  };
  screens.duplicateDialog(rows, [&s, &screens](const CompanyRow& row, const DuplicationOptions& options) {
    // The dialog does not receive COPYEMPR's result; failures are reported to the user inside it.
    COPYEMPR(s, screens, row, options);
  });
  s.ws.close(kRegisterAlias);
}

}  // namespace orv::companies
