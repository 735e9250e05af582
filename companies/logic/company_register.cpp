// The company register: files made on first use, rows, codes, folders.
#include "companies/logic/company_register.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/text_util.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::companies {

namespace fs = std::filesystem;
using tables::Status;

namespace {

std::string textOf(tables::WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? datastore::trimBoth(v->text()) : std::string();
}

// A new file published under `final` only if nobody published one first:
// built under a private name, then hard-linked (which never replaces).
Status publishOnce(const fs::path& built, const fs::path& final) {
  std::error_code ec;
  fs::create_hard_link(built, final, ec);
  fs::remove(built);
  if (ec && ec != std::errc::file_exists) return Status::ioError(final.string() + ": " + ec.message());
  return datastore::syncFolder(final.parent_path());
}

fs::path privateName(const fs::path& p) { return p.string() + "." + std::to_string(::getpid()) + ".new"; }

Status makeRegisterTable(datastore::Session& s, const fs::path& table) {
  auto fields = datastore::CREARDBF(s, kRegisterStructureKey, true);
  if (!fields) return fields.status();
  const fs::path built = privateName(table);
  ORV_RETURN_IF_ERROR(tables::createTable(built.string(), datastore::toDescriptors(*fields)));
  return publishOnce(built, table);
}

// Tag ContEmpr on CodEmpr, built into a private file from the table opened in the lowest free
// area, which is closed before publishing.
Status makeRegisterIndex(datastore::Session& s, const fs::path& table, const fs::path& index) {
  datastore::AreaKeeper keep(s.ws);
  const fs::path built = privateName(index);
  auto area = s.ws.open(table.string(), kRegisterAlias, {}, s.ws.lowestFree());
  if (!area) return area.status();
  tables::TagInfo tag;
  tag.name = "ContEmpr";
  tag.keyExpr = "CodEmpr";
  Status st = (*area)->createTag(built.string(), tag);
  s.ws.close((*area)->number());
  if (!st) {
    // A failed tag build leaves no private file behind.
    fs::remove(built);
    return st;
  }
  return publishOnce(built, index);
}

}  // namespace

bool isCompanyFolderName(std::string_view camino) {
  // Exactly eight characters with a case-insensitive "EMP" prefix: "emp00012" passes, while
  // "EMP0012" and "EMP0001A" do not.
  if (camino.size() != 8 || !datastore::startsWithIgnoreCase(camino, "EMP")) return false;
  for (std::size_t i = 3; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(camino[i]))) return false;
  return true;
}

std::optional<fs::path> companyFolderPath(datastore::Session& s, std::string_view camino) {
  const std::string name = datastore::trimBoth(camino);
  if (!isCompanyFolderName(name)) return std::nullopt;
  auto p = datastore::resolvePath(s, name);
  // After trimming and resolving, the path must lie inside programDir and be its direct child.
  if (!p || !datastore::isInside(s.programDir, *p) || p->parent_path() != s.programDir) return std::nullopt;
  return *p;
}

tables::Result<tables::WorkArea*> openRegister(datastore::Session& s, bool exclusive) {
  auto table = datastore::resolvePath(s, kRegisterFile);
  if (!table) return table.status();
  auto index = datastore::resolvePath(s, kRegisterIndex);
  if (!index) return index.status();
  // The register is closed first; a missing table is built before its index, because the index is
  // made from the table.
  s.ws.close(kRegisterAlias);
  if (!fs::exists(*table)) ORV_RETURN_IF_ERROR(makeRegisterTable(s, *table));
  if (!fs::exists(*index)) ORV_RETURN_IF_ERROR(makeRegisterIndex(s, *table, *index));
  return datastore::openTable(s, {kRegisterAlias, kRegisterFile, exclusive, {kRegisterIndex}, true});
}

CompanyRow readCompanyRow(tables::WorkArea& a) {
  CompanyRow r;
  // The record number is read here, but a later pack can move it.
  r.recno = a.recno();
  r.code = textOf(a, "CodEmpr");
  r.camino = textOf(a, "Camino");
  r.name = textOf(a, "Empresa");
  r.nit = textOf(a, "Nit");
  r.address = textOf(a, "Dir_Empr");
  auto d = a.get("Fech_Ini");
  if (d && d->isDate()) r.start = *d;
  return r;
}

std::vector<CompanyRow> readRegister(tables::WorkArea& a) {
  std::vector<CompanyRow> rows;
  a.setOrder(1);
  for (a.goTop(); !a.eof(); a.skip(1)) rows.push_back(readCompanyRow(a));
  return rows;
}

// Trailing separators are stripped; an empty name matches nothing; when several rows match, the
// last one wins; the register is closed afterwards.
std::optional<CompanyRow> findRegisteredCompany(datastore::Session& s, std::string_view folder) {
  std::string wanted = datastore::trimBoth(folder);
  while (!wanted.empty() && (wanted.back() == '\\' || wanted.back() == '/')) wanted.pop_back();
  auto reg = openRegister(s);
  if (!reg) return std::nullopt;
  std::optional<CompanyRow> found;
  for (const CompanyRow& r : readRegister(**reg))
    if (!wanted.empty() && datastore::equalsIgnoreCase(datastore::trimBoth(r.camino), wanted)) found = r;
  s.ws.close(kRegisterAlias);
  return found;
}

std::string nextCompanyCode(datastore::Session& s, tables::WorkArea& a) {
  a.setOrder(1);
  a.goBottom();
  // The last code in order 1, plus 1; an empty register starts at 1, and so does a non-numeric
  // code, since atol gives 0.
  long n = a.eof() ? 1 : std::atol(textOf(a, "CodEmpr").c_str()) + 1;
  for (; n <= 99999; ++n) {
    char code[24];
    std::snprintf(code, sizeof code, "%05ld", n);
    auto folder = companyFolderPath(s, std::string("EMP") + code);
    // Example: last "00007" tries EMP00008; if that folder exists, EMP00009 is next. When all
    // codes up to 99999 are taken, the result is the empty string.
    if (folder && !fs::exists(*folder)) return code;
  }
  return {};
}

Status writeRegisterRow(tables::WorkArea& a, const CompanyRow& r) {
  ORV_RETURN_IF_ERROR(a.put("CodEmpr", expr::Value(r.code)));
  ORV_RETURN_IF_ERROR(a.put("Camino", expr::Value(r.camino)));
  ORV_RETURN_IF_ERROR(a.put("Empresa", expr::Value(r.name)));
  ORV_RETURN_IF_ERROR(a.put("Nit", expr::Value(r.nit)));
  ORV_RETURN_IF_ERROR(a.put("Dir_Empr", expr::Value(r.address)));
  // Stops at the first failed put; a start that is not a date is written as an empty date.
  return a.put("Fech_Ini", r.start.isDate() ? r.start : expr::Value(expr::Date()));
}

}  // namespace orv::companies
