// Process-wide named values and their initial values.
#include "shell/logic/process_state.h"

#include "expr/runtime.h"
#include "shell/logic/rights_catalog.h"

namespace orv::shell {
namespace {

using expr::Value;

// A two-element {name, value} array, the form OPSWUS, OAP01 and OAPEJEC hold.
Value pair(const char* name, Value v) { return Value::array({Value(name), std::move(v)}); }

// blanks(15) gives an array of 15 one-space strings.
Value blanks(int n) {
  expr::Array items(static_cast<std::size_t>(n), Value(" "));
  return Value::array(std::move(items));
}

}  // namespace

const char* GETSYSFONT() { return "Ms Sans Serif"; }

// Every value is declared with declarePublic first; LPREVIEWPOS goes to the keyed store, and
// PONEELMENU runs last to add AELMENU.
void PUBLICAR(expr::Runtime& rt, const ProcessStateOptions& options) {
  auto& v = rt.vars();
  auto pub = [&v](const char* name, Value value) { v.declarePublic(name, std::move(value)); };
  // Today's date as text; DFECHA below holds it as a date value.
  pub("G_FECHA", Value(expr::Date::today().dtoc()));
  pub("LERRORINIC", Value(false));
  pub("LSELEEMPRE", Value(false));
  for (const char* n : {"G_CAMINO", "G_EMPRESA", "G_ID_EMP", "G_FECINI", "G_FECHAINI", "USERTERMIN", "USERBAR",
                        "XG_CAMINO", "CFUNCION", "B_M", "EDC", "CCAMPFILT", "CFILTINF1", "CFILTINF2", "CTITFILTRO",
                        "ODLGIMP1", "ODLGMSG1"})
    pub(n, Value(""));
  pub("CLAIMPRES", Value(options.defaultPrinter));
  pub("INDICES", blanks(15));
  pub("G_PRUEBA", Value(".\\Prueba"));
  // Each rate starts as zero with scale 2 (0.00).
  for (const char* n : {"IVA_A", "IVA_B", "IVA_C", "IVA_D"}) pub(n, Value(expr::Number::fromScaled(0, 2)));
  pub("LPOSPRCIVA", Value(true));
  pub("LPOSEDTPRV", Value(false));
  pub("LPOSBOD", Value("1"));
  pub("LPOSPRECI", Value("A"));
  pub("LPOSUSAIMP", Value(true));
  pub("LPOSIMPRS", Value(""));
  pub("G_PRIOR", Value::array({}));
  pub("OPSWUS", Value::array({pair("xg_Camino", Value("")), pair("xg_Clave", Value("")),
                              pair("cUsuario", Value(""))}));
  pub("LCANCSELE", Value(false));
  pub("LEDCTRAVS", Value(false));
  pub("SALIDA", Value("\r"));
  pub("TECLA", Value("rrrrrrrrrrrrrr"));
  pub("OAP01", Value::array({pair("lPrint", Value(false))}));
  pub("OAPEJEC", Value::array({pair("nLinEjec", Value(0))}));
  // Nine elements, each a default Value.
  pub("AMPREIMP", Value::array(expr::Array(9)));
  // Same font name that GETSYSFONT returns to scripts.
  pub("OFONTLBX", Value(GETSYSFONT()));
  pub("_FORM", Value::array({Value("EXT")}));
  pub("LSELEPESQ", Value(true));
  // The main window is not a value of the language: screens reach it
  // through the Qt adapter. The name is declared so that scripts testing it
  // find it.
  pub("OWND", Value());
  pub("DFECHA", Value(expr::Date::today()));
  // Kept in the keyed store rather than among the named variables.
  rt.keyedStore().emplace("LPREVIEWPOS", Value(false));
  PONEELMENU(rt);
}

}  // namespace orv::shell
