// Opening and closing the production orders' tables.
#include "production/logic/production_tables.h"

#include <filesystem>

#include "datastore/logic/index_definitions.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/table_upgrade.h"
#include "inventory/logic/components.h"
#include "inventory/logic/inventory_tables.h"
#include "tables/work_area.h"

namespace orv::production {

namespace fs = std::filesystem;
using tables::Status;
using tables::WorkArea;

namespace {

// False both when the path text cannot be resolved through the session and when the filesystem
// check fails, since the error code is swallowed instead of thrown.
bool exists(datastore::Session& s, const std::string& text) {
  auto p = datastore::resolvePath(s, text);
  std::error_code ec;
  return p && fs::exists(*p, ec);
}

// Does nothing for empty text; a path that cannot be resolved and a failed removal are both
// ignored, so erasing a file that is not there is harmless, both before the scratch is made and
// when closing.
void erase(datastore::Session& s, const std::string& text) {
  if (text.empty()) return;
  if (auto p = datastore::resolvePath(s, text)) {
    std::error_code ec;
    fs::remove(*p, ec);
  }
}

}  // namespace

std::string orderTablePath(datastore::Session& s) { return s.companyFolder() + kOrderFile; }
std::string orderIndexPath(datastore::Session& s) { return s.companyFolder() + kOrderIndexFile; }

Status ensureOrderTable(datastore::Session& s) {
  if (s.companyFolder().empty()) return Status::invalid("no hay empresa seleccionada");
  const std::string table = orderTablePath(s);
  const std::string index = orderIndexPath(s);
  if (!exists(s, table)) ORV_RETURN_IF_ERROR(datastore::CREA_FIC(s, std::string("KBPRODUC.INI"), table, s.companyFolder()));
  if (!exists(s, index)) {
    const std::string error = datastore::INDEXA(s, table, index, "ORDEN_PROD", "Orden_Prod");
    if (!error.empty()) return Status::ioError(error);
  }
  return Status::ok();
}

// Remembers the area selected now so the destructor can select it again.
ProductionTables::ProductionTables(datastore::Session& s) : s_(s), previousArea_(s.ws.selected()) {}

// Non-exclusive opens are read-only; only the scratch is opened exclusive and writable. On failure
// the reason goes into failure_ and nullptr is returned; an area whose order cannot be set is
// closed here, because the caller never stores its pointer and the destructor could not close it.
WorkArea* ProductionTables::openArea(const std::string& alias, const std::string& file, const std::string& index,
                                     const char* order, bool exclusive) {
  datastore::OpenRequest req;
  req.alias = alias;
  req.file = file;
  req.exclusive = exclusive;
  req.readOnly = !exclusive;
  if (!index.empty()) req.indexes.push_back(index);
  auto area = datastore::openTable(s_, req);
  if (!area) {
    failure_ = area.status().toString();
    return nullptr;
  }
  if (order) {
    Status st = (*area)->setOrder(order);
    if (!st) {
      failure_ = st.toString();
      s_.ws.close((*area)->number());
      return nullptr;
    }
  }
  return *area;
}

// Every failure returns nullptr, which destroys t: its destructor closes the areas assigned so far
// and erases the scratch paths set so far.
std::unique_ptr<ProductionTables> ProductionTables::open(datastore::Session& s) {
  std::unique_ptr<ProductionTables> t(new ProductionTables(s));
  auto fail = [&](const std::string& why) -> std::unique_ptr<ProductionTables> {
    s.ui.message("No se pudieron preparar las tablas de la orden de producción;" + why, "Error.....",
                 ui::Icon::Stop);
    return nullptr;  // the destructor closes what was opened
  };
  // PdtInv and ComInv are fixed aliases, so a second order open in this terminal would collide
  // with the first one's areas.
  if (datastore::USADA(s, kScratchAlias) || datastore::USADA(s, kComponentAlias))
    return fail("la orden de producción ya está abierta en esta terminal");
  Status st = ensureOrderTable(s);
  if (st) st = inventory::ensureComponentTable(s);
  if (!st) return fail(st.toString());

  // Takes a new alias from the prefix and publishes it under the named value, so the scripts reach
  // the area through that value.
  auto fresh = [&](const char* var, const char* prefix) {
    const std::string alias = datastore::GETNEWALIAS(s, prefix);
    s.rt.vars().declarePublic(var, expr::Value(alias));
    return alias;
  };
  using inventory::pathVariable;
  t->orders_ = t->openArea(fresh("CALIORDP", "OrdP"), orderTablePath(s), orderIndexPath(s), "Orden_Prod", false);
  if (!t->orders_) return fail(t->failure_);
  t->transactions_ = t->openArea(fresh("CALIOPTR", "OpTr"), pathVariable(s, "ORVTRINV"), pathVariable(s, "ORVTRINX"),
                                 "TipoNumero", false);
  if (!t->transactions_) return fail(t->failure_);
  t->accumulations_ = t->openArea(fresh("CALIOPAC", "OpAc"), pathVariable(s, "ORVACINV"),
                                  pathVariable(s, "ORVACIX1"), "AcNoParte", false);
  if (!t->accumulations_) return fail(t->failure_);
  t->products_ = t->openArea(fresh("CALIOPIN", "OpIn"), pathVariable(s, "ORVPROD"), pathVariable(s, "ORVPRODX"),
                             "Codigo", false);
  if (!t->products_) return fail(t->failure_);
  t->components_ = t->openArea(kComponentAlias, pathVariable(s, "ORVCOMPI"), pathVariable(s, "ORVCMPIX"),
                               "CodArtFin", false);
  if (!t->components_) return fail(t->failure_);

  // The scratch movements: made afresh in the workstation's folder.
  const std::string folder = s.companyFolder() + s.terminalText();
  t->scratchPath_ = folder + kScratchFile;
  t->scratchIndexPath_ = folder + kScratchIndexFile;
  // The index and table left by an earlier run are removed before the table is made again.
  erase(s, t->scratchIndexPath_);
  erase(s, t->scratchPath_);
  auto folderPath = datastore::resolvePath(s, folder);
  // The folder is made only when its path resolves; otherwise the resolution's status becomes the
  // failure.
  st = folderPath ? datastore::makeFolder(*folderPath) : folderPath.status();
  if (st) st = datastore::CREA_FIC(s, std::string("ORVPDINV.INI"), t->scratchPath_, folder);
  if (!st) return fail(st.toString());
  // The scratch is opened with no index; its TipoNum tag on TIPO+NUMERO, limited to rows not
  // deleted, is created right after.
  t->scratch_ = t->openArea(kScratchAlias, t->scratchPath_, "", nullptr, true);
  if (!t->scratch_) return fail(t->failure_);
  auto index = datastore::resolvePath(s, t->scratchIndexPath_);
  if (!index) return fail(index.status().toString());
  st = t->scratch_->createTag(index->string(), tables::TagInfo{"TipoNum", "TIPO+NUMERO", datastore::kNotDeleted});
  if (st) st = t->scratch_->setOrder("TipoNum");
  if (!st) return fail(st.toString());
  // The scratch is left selected; the destructor restores the area selected before open().
  s.ws.select(t->scratch_->number());
  return t;
}

ProductionTables::~ProductionTables() {
  // Areas are closed in the reverse order of opening; those never opened are still null and
  // skipped. The scratch files are erased only after their area is closed.
  for (WorkArea* a : {scratch_, components_, products_, accumulations_, transactions_, orders_})
    if (a) s_.ws.close(a->number());
  erase(s_, scratchIndexPath_);
  erase(s_, scratchPath_);
  s_.ws.select(previousArea_);
}

Status ProductionTables::clearScratch() {
  // Removes every scratch row; a failing zap returns before goTop.
  ORV_RETURN_IF_ERROR(scratch_->zap());
  return scratch_->goTop();
}

bool ProductionTables::limitComponents(const std::string& code) {
  WorkArea& c = *components_;
  // The previous product's scope is cleared first, otherwise the new one would be set over the
  // old.
  c.clearScope();
  const std::string key = inventory::productKey(code);
  // The product key is both bounds of the scope; false when the scope cannot be set or nothing
  // falls inside it.
  if (!c.setScope(expr::Value(key), expr::Value(key))) return false;
  return c.goTop() && !c.eof();
}

}  // namespace orv::production
