// Leaving the program: terminal bookkeeping and closing the tables.
#include "shell/logic/exit_procedure.h"

#include "datastore/logic/session.h"
#include "datastore/logic/terminals.h"
#include "tables/work_area.h"

namespace orv::shell {

bool ExitProcedure::run(datastore::Session& s) {
  if (done_) return false;
  done_ = true;
  try {
    datastore::GNEXIT(s);  // only acts when a company was selected and the start not abandoned
  } catch (const std::exception&) {
    // Leaving must go on: the terminal row stays "S" as after a crash.
  }
  for (tables::WorkArea* a : s.ws.openAreas()) a->commit();
  s.ws.closeAll();
  return true;
}

}  // namespace orv::shell
