// Registration of the inventory's screens.
#include "inventory/screens/register_inventory_screens.h"

#include <QApplication>

#include <cctype>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/line_register.h"
#include "inventory/logic/product_register.h"
#include "inventory/screens/components_editor.h"
#include "inventory/screens/inventory_reports_dialog.h"
#include "inventory/screens/kardex_page.h"
#include "inventory/screens/lines_screen.h"
#include "inventory/screens/product_card.h"
#include "inventory/screens/product_list_screen.h"
#include "inventory/screens/stock_document_screen.h"
#include "inventory/screens/vat_table_dialog.h"
#include "inventory/logic/product_lookup.h"

namespace orv::inventory {
namespace {

using expr::Args;
using expr::Value;

char modeArg(Args& args, std::size_t i) {
  return args.has(i) && !args.text(i).empty() && std::toupper(static_cast<unsigned char>(args.text(i)[0])) == 'N'
             ? 'N'
             : 'M';
}

std::string textVar(datastore::Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return v && v->isText() ? v->text() : std::string();
}

// DATOSPRODUCT called by name: a register of its own, on the product of
// MNO_PARTE in mode "M".
bool standaloneCard(datastore::Session& s, char mode) {
  const std::string wanted = textVar(s, "MNO_PARTE");
  auto reg = ProductRegister::open(s);
  if (!reg) return false;
  if (mode == 'M' && !seekProductCode(reg->products(), wanted)) return false;
  return ProductCard::run(*reg, mode, QApplication::activeWindow());
}

bool compositeMark(datastore::Session& s) {
  const Value* v = s.rt.vars().find("MCOMPUESTO");
  if (!v) return false;
  if (v->isLogical()) return v->logical();
  return v->isText() && datastore::trimBoth(v->text()) == "S";
}

}  // namespace

void registerInventoryScreens(datastore::Session& s) {
  registerInventoryFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("LSTPRODUC", [ss](expr::Runtime&, std::vector<Value>&) {
    ProductListScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("DATOSPRODUCT", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("DATOSPRODUCT", a);
    return Value(standaloneCard(*ss, modeArg(args, 0)));
  });
  f.add("BROWSELINEAS", [ss](expr::Runtime&, std::vector<Value>&) {
    LinesScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("DATOSLINEAS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("DATOSLINEAS", a);
    auto reg = LineRegister::open(*ss);
    if (!reg) return Value(false);
    return Value(LineForm::run(*reg, modeArg(args, 0), QApplication::activeWindow()));
  });
  f.add("DEF_TAB_IVA", [ss](expr::Runtime&, std::vector<Value>&) {
    VatTableDialog::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("INFINVENT", [ss](expr::Runtime&, std::vector<Value>&) {
    InventoryReportsDialog::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("CARGACOMP", [ss](expr::Runtime&, std::vector<Value>&) {
    runComponentEditor(*ss, datastore::trimBoth(textVar(*ss, "MNO_PARTE")), QApplication::activeWindow());
    return Value();
  });
  f.add("PUTOTROSIN", [ss](expr::Runtime&, std::vector<Value>&) {
    if (compositeMark(*ss))
      runComponentEditor(*ss, datastore::trimBoth(textVar(*ss, "MNO_PARTE")), QApplication::activeWindow());
    return Value();
  });
  f.add("_F4INVENT", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("_F4INVENT", a);
    const std::string value = args.has(0) && args.at(0).isText() ? args.text(0) : std::string();
    const std::string variable = args.has(1) ? args.text(1) : std::string("MNO_PARTE");
    return Value(F4INVENT(*ss, value, variable, QApplication::activeWindow()));
  });
  f.add("ENT_SALINV", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ENT_SALINV", a);
    const std::optional<DocumentKind> kind = documentKindOf(args.has(0) ? args.text(0) : std::string("ENTRA"));
    if (!kind || (*kind != DocumentKind::Entry && *kind != DocumentKind::Exit))
      args.fail("ENT_SALINV: use \"ENTRA\" o \"SALE\"");
    StockDocumentScreen::run(*ss, *kind, QApplication::activeWindow());
    return Value();
  });
  f.add("TRANSF_INV", [ss](expr::Runtime&, std::vector<Value>&) {
    StockDocumentScreen::run(*ss, DocumentKind::Transfer, QApplication::activeWindow());
    return Value();
  });
  f.add("AJUSTES_INV", [ss](expr::Runtime&, std::vector<Value>&) {
    StockDocumentScreen::run(*ss, DocumentKind::Adjustment, QApplication::activeWindow());
    return Value();
  });
  // FINMOVINV(), FINMOVIN4(), FINMOVIN5(): the finishing dialog of the open
  // inventory document screen; .T. when the screen may close.
  for (const char* name : {"FINMOVINV", "FINMOVIN4", "FINMOVIN5"})
    f.add(name, [name](expr::Runtime&, std::vector<Value>& a) {
      Args args(name, a);
      StockDocumentScreen* screen = StockDocumentScreen::current();
      if (!screen || !screen->document())
        args.fail(std::string(name) + ": la pantalla del documento de inventario no está abierta");
      return Value(screen->finishDialog());
    });
  f.add("SELEFILTR1", [ss](expr::Runtime&, std::vector<Value>&) {
    KardexFilterDialog d(*ss, QApplication::activeWindow());
    const bool accepted = d.exec() == QDialog::Accepted;
    const KardexFilter flt = d.filter();
    return Value::array({Value(accepted), Value(flt.from), Value(flt.to), Value(flt.fromWarehouse),
                         Value(flt.toWarehouse)});
  });
}

}  // namespace orv::inventory
