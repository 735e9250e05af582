// AUTOMANTEN and its passes: INIBASES, PACKBASES, INDEXBASES, PACA, INDEXA.
#include "datastore/logic/maintenance.h"

#include <filesystem>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/file_names.h"
#include "datastore/logic/index_definitions.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/table_upgrade.h"
#include "datastore/logic/terminals.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::datastore {

namespace fs = std::filesystem;
using tables::Status;
using tables::WorkArea;

namespace {

// The meter total shared by the three passes; their step numbers come from structurePassSteps and
// the index definitions.
constexpr int kMeterTotal = 19;

// The variable's text is used only when the variable exists, is text and is not blank; otherwise
// the composed path is used.
std::string varOr(Session& s, const char* name, const std::string& fallback) {
  const expr::Value* v = s.rt.vars().find(name);
  return (v && v->isText() && !trimBoth(v->text()).empty()) ? v->text() : fallback;
}

std::string tableText(Session& s, const TablePaths& t) {
  return varOr(s, t.tableVar, tablePathText(t, s.companyFolder()));
}

std::string indexText(Session& s, const TablePaths& t) {
  // A table whose index variable name is empty has no index file and gives empty text.
  return *t.indexVar ? varOr(s, t.indexVar, indexPathText(t, s.companyFolder())) : std::string();
}

// One pass as a protected block: `step` runs per table until the first error.
template <class Step>
PassOutcome protectedPass(Session& s, const char* pass, Step step) {
  // `step` updates `table` by reference as it goes, so an error or a std::exception is reported
  // against the table being processed. Success returns the default outcome, marked completed.
  PassOutcome out;
  std::string table;
  try {
    Status st = step(table);
    if (st) return out;
    out.error = st.toString();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  out.completed = false;
  out.table = table;
  s.log.error(std::string(pass) + " " + table, out.error);
  return out;
}

// Packs one table; Busy when the user gave up waiting for it.
Status packTable(Session& s, std::string_view tablePath) {
  // The table is closed by the inner scope before its index file is removed.
  AreaKeeper keep(s.ws);
  auto area = openTable(s, {"EL_ALIAS", std::string(tablePath), true, {}, true});
  if (!area) return area.status();
  {
    AreaCloser close(s.ws, (*area)->number());
    ORV_RETURN_IF_ERROR((*area)->pack());
    ORV_RETURN_IF_ERROR((*area)->commit());
  }
  s.faults.point("maintenance:pack");
  // Packing renumbers the records, so the index file beside the table is removed rather than left
  // stale. A table with no index name just returns.
  const std::string index = indexBesideTable(tablePath);
  if (index.empty()) return Status::ok();
  auto path = resolvePath(s, index);
  if (!path) return path.status();
  return removeDurably(*path);
}

// Builds every tag of one index file under a temporary name, then renames it in.
Status buildIndexFile(Session& s, const std::string& tablePath, const std::string& indexPath,
                      const std::vector<IndexDef>& tags) {
  // The build goes to index + ".tmp". A file left there by a run that died is removed first.
  auto table = resolvePath(s, withTableExtension(tablePath));
  if (!table) return table.status();
  auto index = resolvePath(s, indexPath);
  if (!index) return index.status();
  const fs::path work = index->string() + ".tmp";
  ORV_RETURN_IF_ERROR(removeDurably(work));
  {
    // The table is opened exclusively in the lowest free area. It is closed at the end of the
    // scope, before the temporary file is synced and renamed over the real index.
    auto area = s.ws.open(table->string(), "EL_FILE", {tables::ShareMode::Exclusive, false, {}}, s.ws.lowestFree());
    if (!area) return area.status();
    AreaCloser close(s.ws, (*area)->number());
    std::vector<tables::TagInfo> infos;
    for (const IndexDef& d : tags) {
      tables::TagInfo tag;
      tag.name = d.tag;
      tag.keyExpr = d.keyExpression;
      tag.forExpr = d.condition;
      infos.push_back(std::move(tag));
    }
    // All tags from one pass over the table, gathered and sorted on every
    // core, in their order in the file.
    ORV_RETURN_IF_ERROR((*area)->createTags(work.string(), std::move(infos)));
    ORV_RETURN_IF_ERROR((*area)->commit());
  }
  ORV_RETURN_IF_ERROR(syncFile(work));
  ORV_RETURN_IF_ERROR(renameDurably(work, *index));
  s.faults.point("maintenance:index");
  return Status::ok();
}

// Each line is prefixed with ";", the separator that the message texts in this file use between
// lines.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += ";" + l;
  return out;
}

}  // namespace

PassOutcome INIBASES(Session& s, ui::Progress& meter) {
  AreaKeeper keep(s.ws);
  meter.setTotal(kMeterTotal);
  return protectedPass(s, "Pase de estructuras", [&](std::string& table) -> Status {
    // Starts as the company folder, so an error from the unfinished upgrade is reported against
    // the folder.
    table = s.companyFolder();
    ORV_RETURN_IF_ERROR(finishInterruptedUpgrade(s, s.companyFolder()));
    for (const StructurePassStep& step : structurePassSteps()) {
      const TablePaths* t = findTablePaths(step.key);
      if (!t) return Status::invalid("tabla sin ruta: " + step.key);
      table = tableText(s, *t);
      meter.setText("Procesando " + table);
      meter.setValue(step.step);
      ORV_RETURN_IF_ERROR(CREA_FIC(s, step.key, table, s.companyFolder()));
    }
    return Status::ok();
  });
}

PassOutcome PACKBASES(Session& s, ui::Progress& meter) {
  AreaKeeper keep(s.ws);
  meter.setTotal(kMeterTotal);
  return protectedPass(s, "Pase de compactación", [&](std::string& table) -> Status {
    for (const StructurePassStep& step : structurePassSteps()) {
      const TablePaths* t = findTablePaths(step.key);
      // Tables without an index file are not packed. A busy table, which the user gave up waiting
      // for, is skipped without stopping the pass.
      if (!t || !*t->indexFile) continue;  // kbUsers is not packed
      table = tableText(s, *t);
      meter.setText("Compactando " + table);
      meter.setValue(step.step);
      Status st = packTable(s, table);
      if (!st && !st.isBusy()) return st;
    }
    return Status::ok();
  });
}

PassOutcome INDEXBASES(Session& s, ui::Progress& meter) {
  AreaKeeper keep(s.ws);
  meter.setTotal(kMeterTotal);
  s.ws.select(0);
  return protectedPass(s, "Pase de índices", [&](std::string& table) -> Status {
    const auto& defs = companyIndexDefinitions();
    // [i, j) is a run of consecutive definitions naming the same index file. For example, three
    // definitions for file A followed by one for B give one build of A with three tags, then one
    // build of B with one tag. The meter shows the step of the run's first definition.
    for (std::size_t i = 0; i < defs.size();) {
      std::size_t j = i;
      while (j < defs.size() && defs[j].indexFile == defs[i].indexFile) ++j;
      const TablePaths* t = findTablePaths(defs[i].structureKey);
      if (!t) return Status::invalid("tabla sin ruta: " + defs[i].structureKey);
      table = tableText(s, *t);
      meter.setValue(defs[i].step);
      meter.setText("Reindexando " + table);
      ORV_RETURN_IF_ERROR(buildIndexFile(s, table, indexText(s, *t),
                                         std::vector<IndexDef>(defs.begin() + static_cast<long>(i),
                                                               defs.begin() + static_cast<long>(j))));
      i = j;
    }
    return Status::ok();
  });
}

bool PACA(Session& s, std::string_view tablePath) {
  Status st = packTable(s, tablePath);
  // A busy table is not logged, but PACA still returns false for it.
  if (!st && !st.isBusy()) s.log.error("PACA " + std::string(tablePath), st.toString());
  return st.isOk();
}

std::string INDEXA(Session& s, std::string_view tablePath, std::string_view indexPath, std::string_view keyExpression,
                   std::string_view tag, bool unique) {
  AreaKeeper keep(s.ws);
  auto table = resolvePath(s, withTableExtension(tablePath));
  if (!table) return table.status().toString();
  auto index = resolvePath(s, indexPath);
  if (!index) return index.status().toString();
  auto area = s.ws.open(table->string(), "EL_FILE", {tables::ShareMode::Exclusive, false, {}}, s.ws.lowestFree());
  if (!area) return area.status().toString();
  AreaCloser close(s.ws, (*area)->number());
  tables::TagInfo info;
  info.name = std::string(tag);
  info.keyExpr = std::string(keyExpression);
  info.forExpr = kNotDeleted;
  info.unique = unique;
  // The tag is created straight into the named index file, with the condition kNotDeleted. The
  // table is opened exclusively in a single attempt, with no retry.
  Status st = (*area)->createTag(index->string(), info);
  return st ? std::string() : st.toString();
}

MaintenanceRun runHeldMaintenance(Session& s) {
  MaintenanceRun out;
  RecoveryReport journals = recoverCompanyPostings(s, s.companyFolder());
  // Maintenance refuses to run while any journal failed or is still running. The packing would
  // renumber the records those journals refer to by number and by count.
  if (journals.failed > 0 || journals.running > 0) {
    s.ui.message("Hay contabilizaciones pendientes que no se pudieron completar; el mantenimiento no continúa." +
                     joinLines(journals.lines),
                 "Atención.....", ui::Icon::Stop);
    return out;
  }
  out.ran = true;
  // The three passes run in order even after one fails. Each failure adds one "table: error" line.
  auto run = [&](const char* text, const char* title, PassOutcome (*pass)(Session&, ui::Progress&)) {
    PassOutcome outcome;
    s.ui.runWithProgress(text, title, [&](ui::Progress& p) { outcome = pass(s, p); });
    if (!outcome.completed) out.errors.push_back(outcome.table + ": " + outcome.error);
  };
  run("Procesando datos...", "Por favor espere", INIBASES);
  run("Procesando datos...", "Por favor espere.....", PACKBASES);
  run("Reindexando datos...", "Por favor espere.....", INDEXBASES);
  if (!out.errors.empty())
    s.ui.message("El mantenimiento terminó con errores:" + joinLines(out.errors) + ";Detalles en " +
                     s.log.file().filename().string(),
                 "Atención.....", ui::Icon::Warning);
  return out;
}

bool AUTOMANTEN(Session& s) {
  int answer = s.ui.ask("Proceder con Automantenimiento General ?", "Atención", {"&Continuar", " &Salir  "},
                        ui::Icon::Question);
  // Any answer other than the first button, Continuar, cancels.
  if (answer != 0) return false;
  int handle = VERIFUSUA(s);
  if (handle == kNoSemaphore || handle == kOthersActive) return false;
  const MaintenanceRun run = runHeldMaintenance(s);
  // The semaphore is released whether or not the maintenance ran.
  SEMUNLOCK(s, handle);
  return run.ran;
}

}  // namespace orv::datastore
