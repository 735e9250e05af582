// OrvCompI and the component editor's work table.
#include "inventory/logic/components.h"

#include <filesystem>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/table_upgrade.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_lookup.h"
#include "tables/work_area.h"

namespace orv::inventory {

namespace fs = std::filesystem;
using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

// Alias of the editor's work table. Its file is placed in the company folder after the terminal
// text, giving each terminal its own copy.
constexpr const char* kWorkAlias = "BUFFERCOMP";
constexpr const char* kWorkFile = "KBINV31.dbf";

// Gives empty text when the field is missing or not text; fieldNumber below gives an exact zero in
// the same cases.
std::string fieldText(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

Number fieldNumber(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isNumber()) ? v->number() : Number();
}

// False when the path cannot be resolved or the filesystem check fails, because the error code is
// swallowed.
bool exists(datastore::Session& s, const std::string& text) {
  auto p = datastore::resolvePath(s, text);
  std::error_code ec;
  return p && fs::exists(*p, ec);
}

}  // namespace

// Creates the component table from its ORVCOMPI.INI definition, and the CodArtFin index on CODART,
// when either file is missing. INDEXA reports failure as non-empty text. Fails when the session
// has no table or index path.
Status ensureComponentTable(datastore::Session& s) {
  const std::string table = pathVariable(s, "ORVCOMPI");
  const std::string index = pathVariable(s, "ORVCMPIX");
  if (table.empty() || index.empty()) return Status::invalid("no hay empresa seleccionada");
  if (!exists(s, table)) ORV_RETURN_IF_ERROR(datastore::CREA_FIC(s, std::string("ORVCOMPI.INI"), table, s.companyFolder()));
  if (!exists(s, index)) {
    const std::string error = datastore::INDEXA(s, table, index, "CODART", "CodArtFin");
    if (!error.empty()) return Status::ioError(error);
  }
  return Status::ok();
}

// A missing table gives an empty list without creating it. Otherwise the scope on productKey(code)
// at both ends limits the walk to that product's rows, in index order.
tables::Result<std::vector<Component>> readComponents(datastore::Session& s, const std::string& code) {
  std::vector<Component> out;
  if (!exists(s, pathVariable(s, "ORVCOMPI"))) return out;
  ORV_RETURN_IF_ERROR(ensureComponentTable(s));
  OpenedTable t(s, "ORVCOMPI", "ORVCMPIX", "Comp", true);
  if (!t.isOpen()) return t.status();
  if (!t.setOrder("CodArtFin")) return t.status();
  WorkArea& a = t.area();
  const std::string key = productKey(code);
  ORV_RETURN_IF_ERROR(a.setScope(Value(key), Value(key)));
  // The status of goTop or skip is checked at the top of the next pass.
  for (Status st = a.goTop(); !a.eof(); st = a.skip(1)) {
    ORV_RETURN_IF_ERROR(st);
    out.push_back({fieldText(a, "NO_PARTE"), fieldNumber(a, "CANTIDAD")});
  }
  return out;
}

// Validation runs in its own block so the products table is closed before the work table is
// opened. The product must exist, and each component must exist, differ from the product and have
// a positive quantity. The first failure stops the check and is the only one shown.
bool saveComponents(datastore::Session& s, const std::string& code, const std::vector<Component>& rows) {
  const std::string product = expr::utf8::toUpper(datastore::trimBoth(code));
  std::string problem;
  {
    OpenedTable products(s, "ORVPROD", "ORVPRODX", "Prod", true);
    if (!products.isOpen() || !products.setOrder("Codigo")) {
      problem = products.status().toString();
    } else if (!seekProductCode(products.area(), product)) {
      problem = "El producto " + product + " no existe";
    } else {
      for (const Component& c : rows) {
        const std::string component = expr::utf8::toUpper(datastore::trimBoth(c.code));
        if (component == product)
          problem = "El producto " + product + " no puede ser componente de sí mismo";
        else if (!seekProductCode(products.area(), component))
          problem = "El componente " + component + " no existe";
        else if (c.quantity.sign() <= 0)
          problem = "La cantidad del componente " + component + " debe ser mayor que cero";
        if (!problem.empty()) break;
      }
    }
  }
  if (!problem.empty()) {
    s.ui.message("No se grabó la lista de componentes;" + problem, "Atención.....", ui::Icon::Stop);
    return false;
  }
  // open loads the stored rows into the work table; they are zapped at once and replaced by rows,
  // then save() writes them back.
  auto editing = ComponentEditing::open(s, product);
  if (!editing) return false;
  WorkArea& w = editing->work();
  Status st = w.zap();
  for (std::size_t i = 0; st && i < rows.size(); ++i) {
    st = w.appendBlank();
    if (st) st = w.put("NO_PARTE", Value(expr::utf8::toUpper(datastore::trimBoth(rows[i].code))));
    if (st) st = w.put("CANTIDAD", Value(rows[i].quantity));
  }
  if (st) st = w.commit();
  if (!st) {
    s.ui.message("No se grabó la lista de componentes;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return editing->save();
}

// Remembers the selected area, deletes any leftover work file, creates a fresh one from
// KBINV31.INI, copies the product's stored components into it and selects it. On any failure the
// message is shown and nullptr is returned; dropping e runs the destructor, which closes whatever
// was opened and removes the file.
std::unique_ptr<ComponentEditing> ComponentEditing::open(datastore::Session& s, const std::string& code) {
  // Only trailing blanks are trimmed; code_ is what gets written to CODART and keyed through
  // productKey.
  std::unique_ptr<ComponentEditing> e(new ComponentEditing(s, datastore::trimRight(code)));
  e->previousArea_ = s.ws.selected();
  auto fail = [&](const Status& st) -> std::unique_ptr<ComponentEditing> {
    s.ui.message("No se pudo preparar la lista de componentes;" + st.toString(), "Error.....", ui::Icon::Stop);
    return nullptr;
  };
  Status st = ensureComponentTable(s);
  if (!st) return fail(st);
  const std::string folder = s.companyFolder() + s.terminalText();
  e->workPath_ = folder + kWorkFile;
  if (auto p = datastore::resolvePath(s, e->workPath_)) {
    std::error_code ec;
    fs::remove(*p, ec);
  }
  st = datastore::CREA_FIC(s, std::string("KBINV31.INI"), e->workPath_, folder);
  if (!st) return fail(st);
  auto work = datastore::openTable(s, {kWorkAlias, e->workPath_, true, {}, false});
  if (!work) return fail(work.status());
  e->work_ = *work;
  auto rows = readComponents(s, e->code_);
  if (!rows) return fail(rows.status());
  for (const Component& c : *rows) {
    st = e->work_->appendBlank();
    if (st) st = e->work_->put("CODART", Value(e->code_));
    if (st) st = e->work_->put("NO_PARTE", Value(c.code));
    if (st) st = e->work_->put("CANTIDAD", Value(c.quantity));
    if (!st) return fail(st);
  }
  st = e->work_->commit();
  if (st) st = e->work_->goTop();
  if (!st) return fail(st);
  s.ws.select(e->work_->number());
  return e;
}

// Undoes open in reverse: closes the work area, deletes its file, then reselects the area that was
// current before.
ComponentEditing::~ComponentEditing() {
  if (work_) s_.ws.close(work_->number());
  if (!workPath_.empty())
    if (auto p = datastore::resolvePath(s_, workPath_)) {
      std::error_code ec;
      fs::remove(*p, ec);
    }
  s_.ws.select(previousArea_);
}

WorkArea& ComponentEditing::work() { return *work_; }

// Reads the work table, stamping CODART on every row and keeping only rows with a component code.
// It then replaces the product's stored rows through one Posting: every former record is removed
// and each kept row is appended. Record numbers are gathered first under the scope, which is
// cleared before the posting runs.
bool ComponentEditing::save() {
  auto fail = [&](const Status& st) {
    s_.ui.message("No se pudo grabar la lista de componentes;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  };
  WorkArea& w = *work_;
  std::vector<Component> rows;
  for (Status st = w.goTop(); !w.eof(); st = w.skip(1)) {
    if (!st) return fail(st);
    const std::string component = expr::utf8::toUpper(datastore::trimBoth(fieldText(w, "NO_PARTE")));
    Status put = w.put("CODART", Value(code_));
    if (!put) return fail(put);
    if (!component.empty()) rows.push_back({component, fieldNumber(w, "CANTIDAD")});
  }
  Status st = w.commit();
  if (!st) return fail(st);
  OpenedTable t(s_, "ORVCOMPI", "ORVCMPIX", "Comp");
  if (!t.isOpen()) return false;
  if (!t.setOrder("CodArtFin")) return fail(t.status());
  WorkArea& a = t.area();
  const std::string key = productKey(code_);
  datastore::Posting p(s_, "Componentes de producto");
  st = a.setScope(Value(key), Value(key));
  std::vector<std::uint32_t> former;
  // When setScope failed, its status is kept and the loop does not run.
  for (st = st ? a.goTop() : st; st && !a.eof(); st = a.skip(1)) former.push_back(a.recno());
  if (!st) return fail(st);
  a.clearScope();
  for (std::uint32_t recno : former) p.remove(t.alias(), recno);
  for (const Component& c : rows)
    p.append(t.alias(), {{"CODART", Value(code_)}, {"NO_PARTE", Value(c.code)}, {"CANTIDAD", Value(c.quantity)}});
  st = p.run();
  if (!st) return fail(st);
  return true;
}

}  // namespace orv::inventory
