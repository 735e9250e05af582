// The point-of-sale settings: values, their file, the field checks.
#include "numbering/logic/pos_settings.h"

#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/runtime.h"
#include "numbering/logic/mem_file.h"

namespace orv::numbering {
namespace {

bool logicalOf(const expr::Runtime& rt, const char* name, bool fallback) {
  const expr::Value* v = const_cast<expr::Runtime&>(rt).vars().find(name);
  return (v && v->isLogical()) ? v->logical() : fallback;
}

std::string textOf(const expr::Runtime& rt, const char* name, const std::string& fallback) {
  const expr::Value* v = const_cast<expr::Runtime&>(rt).vars().find(name);
  return (v && v->isText()) ? v->text() : fallback;
}

}  // namespace

const std::vector<std::string>& posSettingNames() {
  static const std::vector<std::string> names = {"LPOSPRCIVA", "LPOSEDTPRV", "LPOSBOD",
                                                 "LPOSPRECI",  "LPOSUSAIMP", "LPOSIMPRS"};
  return names;
}

PosSettings readPosSettings(const expr::Runtime& rt) {
  PosSettings d;
  return {logicalOf(rt, "LPOSPRCIVA", d.pricesWithVat), logicalOf(rt, "LPOSEDTPRV", d.editPrice),
          textOf(rt, "LPOSBOD", d.warehouse),           textOf(rt, "LPOSPRECI", d.priceList),
          logicalOf(rt, "LPOSUSAIMP", d.printSales),    textOf(rt, "LPOSIMPRS", d.printer)};
}

void applyPosSettings(expr::Runtime& rt, const PosSettings& p) {
  auto& v = rt.vars();
  v.set("LPOSPRCIVA", expr::Value(p.pricesWithVat));
  v.set("LPOSEDTPRV", expr::Value(p.editPrice));
  v.set("LPOSBOD", expr::Value(p.warehouse));
  v.set("LPOSPRECI", expr::Value(p.priceList));
  v.set("LPOSUSAIMP", expr::Value(p.printSales));
  v.set("LPOSIMPRS", expr::Value(p.printer));
}

std::optional<std::filesystem::path> posSettingsFile(datastore::Session& s) {
  const std::string camino = s.companyFolder();
  if (camino.empty()) return std::nullopt;
  auto p = datastore::resolvePath(s, camino + s.terminalText() + kPosSettingsFile);
  if (!p) return std::nullopt;
  return *p;
}

void loadPosSettings(datastore::Session& s) {
  applyPosSettings(s.rt, PosSettings{});
  auto file = posSettingsFile(s);
  if (!file || !std::filesystem::exists(*file)) return;
  tables::Status st = restoreMemVariables(s.rt, *file);
  if (!st) s.log.error("OrvParam.mem", st.toString());
}

tables::Status savePosSettings(datastore::Session& s) {
  auto file = posSettingsFile(s);
  if (!file) return tables::Status::invalid("no hay una empresa seleccionada");
  ORV_RETURN_IF_ERROR(datastore::makeFolder(file->parent_path()));
  return saveMemVariables(s.rt, *file, posSettingNames());
}

std::optional<std::string> normalizePriceList(const std::string& typed) {
  const std::string t = datastore::upperAscii(datastore::trimBoth(typed));
  if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'D') return t;
  return std::nullopt;
}

bool isWarehouseCode(const std::string& typed) {
  const std::string t = datastore::trimBoth(typed);
  return t.size() == 1 && t[0] >= '0' && t[0] <= '9';
}

bool checkPriceList(datastore::Session& s, const std::string& typed) {
  if (normalizePriceList(typed)) return true;
  s.ui.message(kPriceListRefusal, "Atención.....", ui::Icon::Stop);
  return false;
}

bool checkWarehouse(datastore::Session& s, const std::string& typed) {
  if (s.rt.functions().contains("CHECKLASBOD")) {
    expr::Value ok = s.rt.call("CHECKLASBOD", {expr::Value(datastore::upperAscii(typed))});
    return ok.isLogical() && ok.logical();
  }
  if (isWarehouseCode(typed)) return true;
  s.ui.message(kWarehouseRefusal, "Atención.....", ui::Icon::Stop);
  return false;
}

}  // namespace orv::numbering
