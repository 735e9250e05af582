// kbInfPr and kbInfAd: creation, lookups and the additions of the default
// library.
#include "reports/logic/print_actions.h"

#include <filesystem>
#include <thread>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "expr/utf8.h"
#include "reports/logic/script_runner.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"

namespace orv::reports {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;

namespace {

struct TableSpec {
  const char* file;
  const char* index;
  const char* tag;
  const char* keyField;
  std::vector<tables::FieldDescriptor> fields;
};

const TableSpec& actionSpec() {
  static const TableSpec spec{kPrintActionFile, kPrintActionIndex, "Posicion", "POSIC",
                              {{"POSIC", 'C', 5, 0}, {"DESCRIPC", 'C', 60, 0}, {"ACTION", 'C', 70, 0}}};
  return spec;
}

const TableSpec& additionalSpec() {
  static const TableSpec spec{kAdditionalFile, kAdditionalIndex, "NomInf", "NOMINF",
                              {{"NOMINF", 'C', 8, 0}, {"DESCRIP", 'C', 60, 0}}};
  return spec;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string textOf(tables::WorkArea& a, const char* field) {
  auto v = a.get(field);
  return v && v->isText() ? trimRight(v->text()) : std::string();
}

std::string upperKey(const std::string& s) { return expr::utf8::toUpper(trimRight(s)); }

Status ensureTable(datastore::Session& s, const TableSpec& spec) {
  std::error_code ec;
  fs::path table = findPath(s.programDir, spec.file);
  if (!fs::exists(table, ec)) {
    const fs::path fresh = s.programDir / (std::string(spec.file) + ".nuevo");
    ORV_RETURN_IF_ERROR(tables::createTable(fresh.string(), spec.fields));
    if (fs::exists(findPath(s.programDir, spec.file), ec))
      fs::remove(fresh, ec);  // another workstation created it meanwhile
    else
      ORV_RETURN_IF_ERROR(datastore::renameDurably(fresh, s.programDir / spec.file));
    table = findPath(s.programDir, spec.file);
  }
  if (fs::exists(findPath(s.programDir, spec.index), ec)) return Status::ok();
  datastore::AreaKeeper keep(s.ws);
  tables::OpenOptions opt;
  opt.share = tables::ShareMode::Exclusive;
  auto area = s.ws.open(table.string(), datastore::GETNEWALIAS(s, "InfX"), opt);
  if (!area) return area.status().isBusy() ? Status::ok() : area.status();  // the next one builds it
  datastore::AreaCloser close(s.ws, (*area)->number());
  ORV_RETURN_IF_ERROR((*area)->createTag((s.programDir / spec.index).string(), {spec.tag, spec.keyField, ""}));
  return (*area)->commit();
}

// Opens the table (shared, or exclusive for additions) with its index when it has one.
Result<tables::WorkArea*> openSpec(datastore::Session& s, const TableSpec& spec, bool exclusive) {
  ORV_RETURN_IF_ERROR(ensureTable(s, spec));
  std::error_code ec;
  tables::OpenOptions opt;
  opt.share = exclusive ? tables::ShareMode::Exclusive : tables::ShareMode::Shared;
  const fs::path index = findPath(s.programDir, spec.index);
  if (fs::exists(index, ec)) opt.indexes = {index.string()};
  for (int attempt = 0;; ++attempt) {
    auto area = s.ws.open(findPath(s.programDir, spec.file).string(), datastore::GETNEWALIAS(s, "InfP"), opt);
    if (area || !area.status().isBusy() || attempt >= 50) return area;
    std::this_thread::sleep_for(s.lockRetryWait * 10);
  }
}

template <class Row, class Read>
Result<std::vector<Row>> readRows(datastore::Session& s, const TableSpec& spec, Read read) {
  datastore::AreaKeeper keep(s.ws);
  auto area = openSpec(s, spec, false);
  if (!area) return area.status();
  datastore::AreaCloser close(s.ws, (*area)->number());
  tables::WorkArea& a = **area;
  std::vector<Row> rows;
  Status st = a.goTop();
  while (st && !a.eof()) {
    rows.push_back(read(a));
    st = a.skip();
  }
  if (!st) return st;
  return rows;
}

PrintAction actionOf(tables::WorkArea& a) {
  return {textOf(a, "POSIC"), textOf(a, "DESCRIPC"), textOf(a, "ACTION")};
}

AdditionalReport reportOf(tables::WorkArea& a) { return {textOf(a, "NOMINF"), textOf(a, "DESCRIP")}; }

}  // namespace

Status ensurePrintActionTable(datastore::Session& s) { return ensureTable(s, actionSpec()); }
Status ensureAdditionalReports(datastore::Session& s) { return ensureTable(s, additionalSpec()); }

Result<std::optional<PrintAction>> findPrintAction(datastore::Session& s, const std::string& code) {
  datastore::AreaKeeper keep(s.ws);
  auto area = openSpec(s, actionSpec(), false);
  if (!area) return area.status();
  datastore::AreaCloser close(s.ws, (*area)->number());
  tables::WorkArea& a = **area;
  const std::string wanted = trimRight(code);
  if (wanted.empty()) return std::optional<PrintAction>();
  if (a.orderCount() > 0) {
    auto hit = a.seek(expr::Value(wanted));
    if (!hit) return hit.status();
    // A shorter code must not find a longer one ("1100" finding "11001").
    if (*hit && textOf(a, "POSIC") == wanted) return std::optional<PrintAction>(actionOf(a));
    return std::optional<PrintAction>();
  }
  Status st = a.goTop();
  while (st && !a.eof()) {
    if (textOf(a, "POSIC") == wanted) return std::optional<PrintAction>(actionOf(a));
    st = a.skip();
  }
  if (!st) return st;
  return std::optional<PrintAction>();
}

Result<std::vector<PrintAction>> printActions(datastore::Session& s) {
  return readRows<PrintAction>(s, actionSpec(), actionOf);
}

Result<std::vector<AdditionalReport>> additionalReports(datastore::Session& s) {
  return readRows<AdditionalReport>(s, additionalSpec(), reportOf);
}

Result<int> addMissingPrintActions(datastore::Session& s, const std::vector<PrintAction>& actions) {
  auto existing = printActions(s);
  if (!existing) return existing.status();
  datastore::AreaKeeper keep(s.ws);
  auto area = openSpec(s, actionSpec(), true);
  if (!area) return area.status();
  datastore::AreaCloser close(s.ws, (*area)->number());
  tables::WorkArea& a = **area;
  int added = 0;
  for (const PrintAction& p : actions) {
    bool present = false;
    for (const PrintAction& e : *existing) present = present || e.code == p.code;
    if (present) continue;
    ORV_RETURN_IF_ERROR(a.appendBlank());
    ORV_RETURN_IF_ERROR(a.put("POSIC", expr::Value(p.code)));
    ORV_RETURN_IF_ERROR(a.put("DESCRIPC", expr::Value(p.description)));
    ORV_RETURN_IF_ERROR(a.put("ACTION", expr::Value(p.action)));
    existing->push_back(p);
    ++added;
  }
  ORV_RETURN_IF_ERROR(a.commit());
  return added;
}

Result<int> addMissingAdditionalReports(datastore::Session& s, const std::vector<AdditionalReport>& reports) {
  auto existing = additionalReports(s);
  if (!existing) return existing.status();
  datastore::AreaKeeper keep(s.ws);
  auto area = openSpec(s, additionalSpec(), true);
  if (!area) return area.status();
  datastore::AreaCloser close(s.ws, (*area)->number());
  tables::WorkArea& a = **area;
  int added = 0;
  for (const AdditionalReport& r : reports) {
    bool present = false;
    for (const AdditionalReport& e : *existing) present = present || upperKey(e.name) == upperKey(r.name);
    if (present) continue;
    ORV_RETURN_IF_ERROR(a.appendBlank());
    ORV_RETURN_IF_ERROR(a.put("NOMINF", expr::Value(r.name)));
    ORV_RETURN_IF_ERROR(a.put("DESCRIP", expr::Value(r.description)));
    existing->push_back(r);
    ++added;
  }
  ORV_RETURN_IF_ERROR(a.commit());
  return added;
}

}  // namespace orv::reports
