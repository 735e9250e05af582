// Leaving the program: terminal bookkeeping and closing the tables.
#include "shell/logic/exit_procedure.h"

#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::shell {
namespace {

bool flag(expr::Runtime& rt, const char* name) {
  const expr::Value* v = rt.vars().find(name);
  return v && v->isLogical() && v->logical();
}

}  // namespace

bool ExitProcedure::run(datastore::Session& s) {
  if (done_) return false;
  done_ = true;
  if (flag(s.rt, "LSELEEMPRE") && !flag(s.rt, "LERRORINIC") && s.rt.functions().contains("GNEXIT")) {
    try {
      s.rt.call("GNEXIT", {});
    } catch (const std::exception&) {
      // Leaving must go on: the terminal row stays "S" as after a crash.
    }
  }
  for (tables::WorkArea* a : s.ws.openAreas()) a->commit();
  s.ws.closeAll();
  return true;
}

}  // namespace orv::shell
