// Lookup positioning, search and write-back.
#include "shell/logic/lookup.h"

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "expr/utf8.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::shell {
namespace {

// Returns empty text when the read fails or the field is not text, so such records never match a
// search.
std::string upperText(tables::WorkArea& a, const std::string& field) {
  auto v = a.get(field);
  return v.isOk() && v.value().isText() ? expr::utf8::toUpper(v.value().text()) : std::string();
}

// Only spaces are trimmed: "  AB " gives "AB", and a string of blanks gives "".
std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The first record from the top whose field contains the text; stays at eof when none.
bool scanFor(tables::WorkArea& a, const std::string& field, const std::string& text) {
  // Each scan restarts from the top. When nothing matches, the loop ends at eof or at the first
  // move that fails.
  for (auto st = a.goTop(); st.isOk() && !a.eof(); st = a.skip(1))
    if (contains(upperText(a, field), text)) return true;
  return false;
}

// Returns the variable's text trimmed, or empty text when the variable is missing or not text.
std::string textVar(const expr::Runtime& rt, const char* name) {
  const expr::Value* v = const_cast<expr::Runtime&>(rt).vars().find(name);
  return v && v->isText() ? trim(v->text()) : std::string();
}

// RAII: the flag of a running lookup.
struct RunningFlag {
  explicit RunningFlag(bool& f) : flag(f) { flag = true; }
  ~RunningFlag() { flag = false; }
  bool& flag;
};

}  // namespace

LookupGroup lookupGroupOf(std::string_view variable) {
  // Names with spaces are rejected because the test below is a substring search over
  // space-separated lists; without this check a name such as "XCODPROV MCODPROV" would match.
  if (variable.empty() || variable.find(' ') != std::string_view::npos) return LookupGroup::None;
  if (contains("XCODPROV MCODPROV XCODIGO MCODIGO", std::string(variable))) return LookupGroup::Counterparty;
  if (contains("MNO_PARTE XNO_PARTE", std::string(variable))) return LookupGroup::Product;
  if (contains("XNUMERO MNUMERO", std::string(variable))) return LookupGroup::DocumentNumber;
  return LookupGroup::None;
}

std::vector<LookupColumn> lookupColumns(LookupGroup group) {
  switch (group) {
    case LookupGroup::Counterparty:
      return {{"Código   ", "CODIGO", 0}, {"Nombre/Razón Social", "EMPRESA", 320}, {"NIT / CC", "NIT", 0}};
    case LookupGroup::Product:
      return {{"Código   ", "NO_PARTE", 0}, {"Descripción", "DESCRIP", 300}, {"Unidad", "UNIDAD", 0},
              {"Cód. Barras", "BARRAS", 0}};
    default:
      return {};
  }
}

int lookupOrderFor(LookupGroup group, std::string_view field) {
  if (group == LookupGroup::Counterparty)
    return field == "CODIGO" ? 1 : field == "EMPRESA" ? 2 : field == "NIT" ? 4 : 0;
  if (group == LookupGroup::Product)
    return field == "NO_PARTE" ? 1 : field == "DESCRIP" ? 2 : field == "BARRAS" ? 3 : 0;
  return 0;
}

std::string lookupAlias(const expr::Runtime& rt, LookupGroup group) {
  if (group == LookupGroup::Counterparty) {
    // Only these three screens have a counterparty list; on any other screen the alias is empty.
    const std::string screen = expr::utf8::toUpper(textVar(rt, "CFUNCION"));
    if (screen == "COMPRAS001") return textVar(rt, "CALIPROV");
    if (screen == "VENTAS001" || screen == "VENTASPOS") return textVar(rt, "CALICLIE");
    return {};
  }
  if (group == LookupGroup::Product) return textVar(rt, "CALIINV");
  return {};
}

void positionForKey(tables::WorkArea& area, LookupGroup group, const std::string& key) {
  const std::string upperKey = expr::utf8::toUpper(key);
  area.seek(expr::Value(upperKey), true);
  const std::string codeField = group == LookupGroup::Product ? "NO_PARTE" : "CODIGO";
  // In order 1 the lookup stops when the key is empty or the found code starts with it. Example:
  // key "ab" becomes "AB", and a record with code "AB12" stays current.
  if (upperKey.empty() || (!area.eof() && upperText(area, codeField).rfind(upperKey, 0) == 0)) return;
  // From here the area stays in order 2, including the final goTop when no step finds anything.
  area.setOrder(2);
  area.seek(expr::Value(upperKey), true);
  if (group == LookupGroup::Counterparty) {
    if (!area.eof() && contains(upperText(area, "EMPRESA"), upperKey)) return;
    if (scanFor(area, "EMPRESA", upperKey) || scanFor(area, "NIT", upperKey)) return;
  } else {
    if (!area.eof() && contains(upperText(area, "NO_PARTE"), upperKey)) return;
    if (scanFor(area, "DESCRIP", upperKey)) return;
  }
  area.goTop();
}

bool LOCALIZA(tables::WorkArea& area, const std::string& text, const std::string& field) {
  // The record is saved because a failed scan leaves the area at eof; it is restored so the picker
  // keeps its row.
  const std::uint32_t keep = area.recno();
  if (scanFor(area, field, expr::utf8::toUpper(text))) return true;
  area.goTo(keep);
  return false;
}

bool Lookup::run(datastore::Session& s, const std::string& variable, const std::string& keyText,
                 const PickerFn& picker) {
  expr::Runtime& rt = s.rt;
  tables::Workspace& ws = s.ws;
  // While a lookup is running, F4 pressed inside the picker returns false here.
  if (running_) return false;
  const std::string var = expr::utf8::toUpper(trim(variable));
  const LookupGroup group = lookupGroupOf(var);
  // DocumentNumber has no column list or alias, so it is turned away like None.
  if (group == LookupGroup::None || group == LookupGroup::DocumentNumber) return false;
  tables::WorkArea* area = ws.find(lookupAlias(rt, group));
  if (!area) return false;
  // The flag is set only after every early return, so a refused call never marks a lookup as
  // running.
  RunningFlag flag(running_);
  // The selected area and its order are saved so that both can be restored once the picker closes.
  const int previousArea = ws.selected();
  const int previousOrder = area->order();
  ws.select(area->number());
  // The scope is cleared and order 1 set because positionForKey requires order 1.
  area->clearScope();
  area->setOrder(1);
  positionForKey(*area, group, trim(keyText));
  const expr::Value* me = rt.vars().find("_ME");
  // _ME is copied before the picker and written back after it. When _ME did not exist beforehand,
  // nothing is restored or removed.
  const std::optional<expr::Value> keptMe = me ? std::optional<expr::Value>(*me) : std::nullopt;
  const bool picked = picker(*area, group, lookupColumns(group));
  if (keptMe) rt.vars().set("_ME", *keptMe);
  // Order 0 cannot be restored as such, so order 1 is used instead.
  area->setOrder(previousOrder > 0 ? previousOrder : 1);
  // The chosen record's code goes into the upper-cased, trimmed variable name. Counterparties also
  // set MEMPRESA, and each value is written only when its field can be read.
  if (picked && !area->eof()) {
    auto code = area->get(group == LookupGroup::Product ? "NO_PARTE" : "CODIGO");
    if (code) rt.vars().set(var, code.value());
    if (group == LookupGroup::Counterparty)
      if (auto name = area->get("EMPRESA")) rt.vars().set("MEMPRESA", name.value());
  }
  // These two variables are set whether or not a row was picked; LCANCSELE is true when the picker
  // was cancelled.
  rt.vars().set("LCANCSELE", expr::Value(!picked));
  rt.vars().set("TECLA", expr::Value("rrrrrrrrrrrrrr"));
  ws.select(previousArea);
  return picked;
}

}  // namespace orv::shell
