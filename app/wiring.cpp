// The registrations of every module, in one list.
#include "app/wiring.h"

#include "expr/runtime.h"
#include "expr/stdlib.h"
#include "numbering/logic/amount_words.h"
#include "reports/logic/script_runner.h"
#include "shell/logic/date_helpers.h"

namespace orv::app {

void registerStandardFunctions(expr::Runtime& rt) {
  expr::registerStandardLibrary(rt);
  shell::registerDateHelperFunctions(rt);
  numbering::registerAmountInWordsFunctions(rt);
  reports::registerScriptRunnerFunctions(rt);
}

}  // namespace orv::app
