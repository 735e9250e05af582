// Script routines of paths, opening, structures and maintenance.
#include <memory>

#include "datastore/logic/file_names.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/table_upgrade.h"
#include "expr/args.h"
#include "expr/error.h"

namespace orv::datastore::detail {

using expr::Args;
using expr::Value;

namespace {

// Turns a failed status into a script error whose text is the routine name, a colon and the status
// text, as in "CREARDBF: <status text>". A successful status returns without any effect.
void raiseIf(const tables::Status& st, const char* fn) {
  if (!st) expr::raise(std::string(fn) + ": " + st.toString());
}

// Registers a maintenance pass as a script function that takes no arguments and returns whether
// the pass completed. The lambda holds the session by reference, so the session must outlive the
// runtime's function table. `name` is kept as a pointer and must stay valid as long.
template <class Pass>
void addPass(Session& s, const char* name, Pass pass) {
  s.rt.functions().add(name, [&s, name, pass](expr::Runtime&, std::vector<Value>&) {
    ui::SilentProgress silent;  // outside MSGMETER a pass shows nothing
    // The pass moves the meter of the enclosing MSGMETER block when one is showing. Otherwise it
    // gets the local silent meter, which lives only for this call.
    PassOutcome out = pass(s, s.scriptMeter ? *s.scriptMeter : silent);
    // A pass that stops early is logged with the table it stopped on. The script still receives
    // only the false result.
    if (!out.completed) s.log.error(name, out.table + ": " + out.error);
    return Value(out.completed);
  });
}

void addPathFunctions(Session& s) {
  auto& r = s.rt.functions();
  r.add("PUBLIBASES", [&s](expr::Runtime&, std::vector<Value>&) {
    PUBLIBASES(s);
    return Value();
  });
  r.add("NOMBBASES", [&s](expr::Runtime&, std::vector<Value>&) {
    NOMBBASES(s);
    return Value();
  });
  r.add("NAME", [](expr::Runtime&, std::vector<Value>& v) { return Value(NAME(Args("NAME", v).text(0))); });
  r.add("QUITAR_CAM", [](expr::Runtime&, std::vector<Value>& v) {
    return Value(QUITAR_CAM(Args("QUITAR_CAM", v).text(0)));
  });
  r.add("QUITAR_EXT", [](expr::Runtime&, std::vector<Value>& v) {
    return Value(QUITAR_EXT(Args("QUITAR_EXT", v).text(0)));
  });
  r.add("GETNEWALIAS", [&s](expr::Runtime&, std::vector<Value>& v) {
    return Value(GETNEWALIAS(s, Args("GETNEWALIAS", v).text(0)));
  });
  r.add("USADA", [&s](expr::Runtime&, std::vector<Value>& v) { return Value(USADA(s, Args("USADA", v).text(0))); });
  r.add("ABRIR", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("ABRIR", v);
    std::vector<std::string> indexes;
    // Arguments 3 to 8 are index names, so there are at most six. A missing argument in that range
    // is skipped, not passed on as empty.
    for (std::size_t i = 3; i < v.size() && i < 9; ++i)
      if (a.has(i)) indexes.push_back(a.text(i));
    // The third argument defaults to "S" when the script leaves it out.
    return Value(ABRIR(s, a.text(0), a.text(1), a.has(2) ? a.text(2) : std::string("S"), indexes));
  });
}

void addStructureFunctions(Session& s) {
  auto& r = s.rt.functions();
  r.add("CREARDBF", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("CREARDBF", v);
    // `noCreate` is true whenever a second argument is present, whatever its value.
    auto fields = CREARDBF(s, a.text(0), v.size() > 1);
    raiseIf(fields.status(), "CREARDBF");
    return structureValue(*fields);
  });
  r.add("CREA_FIC", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("CREA_FIC", v);
    StructureSource src;
    // An array argument is converted and checked before anything is created. Any other value is
    // passed on as a structure key text.
    if (a.at(0).isArray()) {
      auto fields = structureFromValue(a.at(0));
      raiseIf(fields.status(), "CREA_FIC");
      src = *fields;
    } else {
      src = a.text(0);
    }
    // Without a third argument, the target folder is the company folder read from G_CAMINO.
    raiseIf(CREA_FIC(s, src, a.text(1), a.has(2) ? a.text(2) : s.companyFolder()), "CREA_FIC");
    return Value();
  });
  r.add("IGUALEST", [](expr::Runtime&, std::vector<Value>& v) {
    Args a("IGUALEST", v);
    auto existing = structureFromValue(a.at(0));
    auto defined = structureFromValue(a.at(1));
    // Both arguments must convert. Either failure raises the same error.
    if (!existing || !defined) a.fail("se esperaban dos estructuras");
    return Value(IGUALEST(*existing, *defined));
  });
}

void addMaintenanceFunctions(Session& s) {
  auto& r = s.rt.functions();
  addPass(s, "INIBASES", INIBASES);
  addPass(s, "PACKBASES", PACKBASES);
  addPass(s, "INDEXBASES", INDEXBASES);
  r.add("PACA", [&s](expr::Runtime&, std::vector<Value>& v) { return Value(PACA(s, Args("PACA", v).text(0))); });
  r.add("INDEXA", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("INDEXA", v);
    // The fifth argument is optional and false when missing. A non-empty error text from INDEXA
    // becomes a script error; otherwise the script receives 0.
    std::string error = INDEXA(s, a.text(0), a.text(1), a.text(2), a.text(3), a.has(4) && a.logical(4));
    if (!error.empty()) a.fail(error);
    return Value(0);
  });
  r.add("AUTOMANTEN", [&s](expr::Runtime&, std::vector<Value>&) { return Value(AUTOMANTEN(s)); });
}

}  // namespace

// Adds every table routine to the session's runtime. Each lambda captures `s` by reference, so
// these functions must not be called after the session is gone.
void registerTableFunctions(Session& s) {
  addPathFunctions(s);
  addStructureFunctions(s);
  addMaintenanceFunctions(s);
}

}  // namespace orv::datastore::detail
