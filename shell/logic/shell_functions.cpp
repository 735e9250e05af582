// Registration of the shell's non-screen routines.
#include "shell/logic/shell_functions.h"

#include <memory>

#include "datastore/logic/session.h"
#include "shell/logic/memory_report.h"
#include "shell/logic/name_lookup.h"
#include "shell/logic/process_state.h"
#include "shell/logic/rights_catalog.h"
#include "shell/logic/terminal_identity.h"

namespace orv::shell {
namespace {

using expr::Value;

// A missing or non-text argument gives "", which the lookups treat as a blank code.
std::string textArg(const std::vector<Value>& args, std::size_t i) {
  return i < args.size() && args[i].isText() ? args[i].text() : std::string();
}

}  // namespace

void registerShellFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* session = &s;
  f.add("SETTERMINAL", [session](expr::Runtime&, std::vector<Value>&) {
    // Script arguments are ignored; SETTERMINAL always gets the default terminal file and the
    // session's program folder.
    return Value(SETTERMINAL({defaultSystemTerminalIni(), session->programDir.string()}));
  });
  f.add("GETSYSFONT", [](expr::Runtime&, std::vector<Value>&) { return Value(GETSYSFONT()); });
  f.add("PONEELMENU", [](expr::Runtime& rt, std::vector<Value>&) {
    PONEELMENU(rt);
    return Value();
  });
  f.add("PUBLICAR", [](expr::Runtime& rt, std::vector<Value>&) {
    // Called with default options, so CLAIMPRES starts empty.
    PUBLICAR(rt);
    return Value();
  });
  f.add("BUSNOMIN", [session](expr::Runtime&, std::vector<Value>& a) { return Value(BUSNOMIN(*session, textArg(a, 0))); });
  f.add("BUSNOMIN2",
        [session](expr::Runtime&, std::vector<Value>& a) { return Value(BUSNOMIN2(*session, textArg(a, 0))); });
  f.add("BUSNOMDI", [session](expr::Runtime&, std::vector<Value>& a) { return Value(BUSNOMDI(*session, textArg(a, 0))); });
  // One compactor shared by LIMPIAMEM and CHECKMIMEMORIA and kept alive by their registrations.
  auto compactor = std::make_shared<MemoryCompactor>();
  f.add("LIMPIAMEM", [compactor](expr::Runtime& rt, std::vector<Value>&) {
    compactor->compact(rt);
    return Value();
  });
  f.add("CHECKMIMEMORIA", [session, compactor](expr::Runtime& rt, std::vector<Value>&) {
    // The figures are read before compact() runs, so the report shows memory before compaction.
    session->ui.message(memoryReportText(readMemoryFigures()), "Memoria", ui::Icon::Information);
    compactor->compact(rt);
    return Value();
  });
}

}  // namespace orv::shell
