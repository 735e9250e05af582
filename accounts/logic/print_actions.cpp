// Print actions of the accounts through CENTROIMPR.
#include "accounts/logic/print_actions.h"

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"

namespace orv::accounts {

bool runPrintAction(datastore::Session& s, const std::string& code) {
  if (!s.rt.functions().contains("CENTROIMPR")) {
    s.ui.message(kActionNotFound, "Atención.....", ui::Icon::Warning);
    return false;
  }
  datastore::AreaKeeper keep(s.ws);
  try {
    s.rt.call("CENTROIMPR", {expr::Value(code)});
    return true;
  } catch (const expr::Error& e) {
    s.ui.message(e.message(), "Error.....", ui::Icon::Stop);
    return false;
  }
}

}  // namespace orv::accounts
