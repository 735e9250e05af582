// CREA_FIC: table creation and the crash-safe structure upgrade.
#include "datastore/logic/table_upgrade.h"

#include <filesystem>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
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

constexpr const char* kMarkerHeader = "ORVANEX UPGRADE 1\n";
constexpr const char* kBuilding = "state=building\n";
constexpr const char* kBuilt = "state=built\n";

struct UpgradeFiles {
  fs::path table, memo, aside, memoAside, work, workMemo, marker;
  fs::path index;  // the table's index file: its record numbers go stale, so it goes first
};

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

UpgradeFiles filesFor(const fs::path& table, const fs::path& memo, const fs::path& folder) {
  UpgradeFiles f;
  f.table = table;
  f.memo = memo;
  f.aside = table.string() + ".ant";
  f.memoAside = memo.string() + ".ant";
  f.work = folder / "TEMPORAL.DBF";
  f.workMemo = folder / "TEMPORAL.FPT";
  f.marker = folder / "TEMPORAL.UPG";
  return f;
}

Result<fs::path> resolveFolder(Session& s, std::string_view folder) {
  if (trimBoth(folder).empty() || trimBoth(folder) == "." || trimBoth(folder) == ".\\") return s.programDir;
  return resolvePath(s, folder);
}

// Steps 4 to 6, each skipped when already done: at every point either the
// old pair or the new pair of files is complete.
Status rollForward(Session& s, const UpgradeFiles& f) {
  if (!f.index.empty()) ORV_RETURN_IF_ERROR(removeDurably(f.index));
  if (present(f.work)) {
    if (present(f.table)) {
      ORV_RETURN_IF_ERROR(renameDurably(f.table, f.aside));
      s.faults.point("upgrade:aside");
    }
    if (present(f.memo)) {
      ORV_RETURN_IF_ERROR(renameDurably(f.memo, f.memoAside));
      s.faults.point("upgrade:memo-aside");
    }
    ORV_RETURN_IF_ERROR(renameDurably(f.work, f.table));
    s.faults.point("upgrade:in");
  }
  if (present(f.workMemo)) {
    ORV_RETURN_IF_ERROR(renameDurably(f.workMemo, f.memo));
    s.faults.point("upgrade:memo-in");
  }
  ORV_RETURN_IF_ERROR(removeDurably(f.aside));
  ORV_RETURN_IF_ERROR(removeDurably(f.memoAside));
  s.faults.point("upgrade:cleaned");
  return removeDurably(f.marker);
}

Status rollBack(const UpgradeFiles& f) {
  ORV_RETURN_IF_ERROR(removeDurably(f.work));
  ORV_RETURN_IF_ERROR(removeDurably(f.workMemo));
  return removeDurably(f.marker);
}

std::string markerText(Session& s, const UpgradeFiles& f) {
  return std::string(kMarkerHeader) + "table=" + programRelativeText(s.programDir, f.table) + "\n" +
         "memo=" + programRelativeText(s.programDir, f.memo) + "\n" +
         "index=" + (f.index.empty() ? std::string() : programRelativeText(s.programDir, f.index)) + "\n" + kBuilding;
}

std::string markerValue(const std::string& text, const std::string& name) {
  std::size_t p = text.find("\n" + name + "=");
  if (p == std::string::npos) return {};
  p += name.size() + 2;
  std::size_t e = text.find('\n', p);
  return text.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// The source field for each target field: the same name, else a field whose
// name begins with the target's (the comparison of IGUALEST) and that no
// other target field takes by its exact name.
std::vector<int> fieldMap(const std::vector<tables::FieldDescriptor>& target, WorkArea& from) {
  const auto source = from.structure();
  std::vector<int> map(target.size(), -1);
  std::vector<bool> taken(source.size(), false);
  for (std::size_t i = 0; i < target.size(); ++i) {
    int j = from.fieldPos(target[i].name);
    if (j >= 0) {
      map[i] = j;
      taken[static_cast<std::size_t>(j)] = true;
    }
  }
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (map[i] >= 0) continue;
    for (std::size_t j = 0; j < source.size(); ++j) {
      if (!taken[j] && startsWithIgnoreCase(source[j].name, target[i].name)) {
        map[i] = static_cast<int>(j);
        taken[j] = true;
        break;
      }
    }
  }
  return map;
}

// Appends every visible record of `from` to `to`, fields matched by name.
Status copyRecords(WorkArea& from, WorkArea& to) {
  const auto target = to.structure();
  const std::vector<int> map = fieldMap(target, from);
  ORV_RETURN_IF_ERROR(from.goTop());
  while (!from.eof()) {
    ORV_RETURN_IF_ERROR(to.appendBlank());
    for (std::size_t i = 0; i < target.size(); ++i) {
      if (map[i] < 0) continue;
      auto v = from.get(map[i]);
      if (!v) return v.status();
      expr::Value c = tables::convertForField(*v, target[i]);
      if (c.isNil()) continue;
      Status st = to.put(static_cast<int>(i), c);
      if (!st)
        return Status::invalid(from.path() + ": el registro " + std::to_string(from.recno()) + " no cabe en el campo " +
                               target[i].name + " de la nueva estructura (" + st.message() + ")");
    }
    ORV_RETURN_IF_ERROR(from.skip(1));
  }
  return to.commit();
}

// Builds TEMPORAL.DBF from the old table, held exclusively as "Destino".
Status buildWorkTable(Session& s, const UpgradeFiles& f, WorkArea& old, const std::vector<FieldDef>& target) {
  ORV_RETURN_IF_ERROR(tables::createTable(f.work.string(), toDescriptors(target)));
  auto bb = s.ws.open(f.work.string(), "bb", {tables::ShareMode::Exclusive, false, {}}, s.ws.lowestFree());
  if (!bb) return bb.status();
  AreaCloser close(s.ws, (*bb)->number());
  return copyRecords(old, **bb);
}

Status upgrade(Session& s, const UpgradeFiles& f, const std::vector<FieldDef>& target, const std::string& tableText) {
  auto old = openTable(s, {"Destino", tableText, true, {}, true});
  if (!old) return old.status();
  AreaCloser closeOld(s.ws, (*old)->number());
  ORV_RETURN_IF_ERROR(rollBack(f));  // stale work files of an upgrade that never got built
  ORV_RETURN_IF_ERROR(writeDurably(f.marker, markerText(s, f)));
  s.faults.point("upgrade:marker");
  Status built = buildWorkTable(s, f, **old, target);
  if (!built) {
    rollBack(f);
    return built;
  }
  s.faults.point("upgrade:built-file");
  ORV_RETURN_IF_ERROR(appendDurably(f.marker, kBuilt));
  s.faults.point("upgrade:built");
  Status st = rollForward(s, f);
  return st;
}

Result<std::vector<FieldDef>> targetOf(Session& s, const StructureSource& src) {
  if (const auto* list = std::get_if<std::vector<FieldDef>>(&src)) return *list;
  return CREARDBF(s, std::get<std::string>(src));
}

}  // namespace

Status finishInterruptedUpgrade(Session& s, std::string_view folderText) {
  auto folder = resolveFolder(s, folderText);
  if (!folder) return folder.status();
  const fs::path markerPath = *folder / "TEMPORAL.UPG";
  auto text = readWhole(markerPath);
  if (!text) {
    if (!text.status().isNotFound()) return text.status();
    // Work files without a marker never replaced anything.
    ORV_RETURN_IF_ERROR(removeDurably(*folder / "TEMPORAL.DBF"));
    return removeDurably(*folder / "TEMPORAL.FPT");
  }
  if (text->rfind(kMarkerHeader, 0) != 0) return Status::corruption(markerPath.string() + ": marca desconocida");
  auto table = resolvePath(s, markerValue(*text, "table"));
  if (!table) return table.status();
  auto memo = resolvePath(s, markerValue(*text, "memo"));
  if (!memo) return memo.status();
  UpgradeFiles f = filesFor(*table, *memo, *folder);
  const std::string indexText = markerValue(*text, "index");
  if (!indexText.empty()) {
    auto index = resolvePath(s, indexText);
    if (!index) return index.status();
    f.index = *index;
  }
  const bool built = text->find(kBuilt) != std::string::npos;
  Status st = built ? rollForward(s, f) : rollBack(f);
  if (st) s.log.note("actualización de estructura interrumpida", (built ? "terminada: " : "descartada: ") + table->string());
  return st;
}

Status CREA_FIC(Session& s, const StructureSource& structure, std::string_view tablePath, std::string_view folderText) {
  AreaKeeper keep(s.ws);
  ORV_RETURN_IF_ERROR(finishInterruptedUpgrade(s, folderText));
  auto target = targetOf(s, structure);
  if (!target) return target.status();
  const std::string tableText = withTableExtension(tablePath);
  auto table = resolvePath(s, tableText);
  if (!table) return table.status();
  if (!present(*table)) return tables::createTable(table->string(), toDescriptors(*target));
  auto probe = openTable(s, {"Destino", tableText, false, {}, true});
  if (!probe) return probe.status();
  bool same = IGUALEST(toFieldDefs((*probe)->structure()), *target);
  s.ws.close((*probe)->number());
  if (same) return Status::ok();
  auto folder = resolveFolder(s, folderText);
  if (!folder) return folder.status();
  UpgradeFiles files = filesFor(*table, tables::memoPathFor(table->string()), *folder);
  const std::string indexText = indexBesideTable(tableText);
  if (!indexText.empty()) {
    auto index = resolvePath(s, indexText);
    if (!index) return index.status();
    files.index = *index;
  }
  return upgrade(s, files, *target, tableText);
}

}  // namespace orv::datastore
