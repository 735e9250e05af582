// Print actions of the accounts through CENTROIMPR.
#include "accounts/logic/print_actions.h"

#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::accounts {

// Decides which movements get their voucher printed, and runs print actions by calling CENTROIMPR
// by name through the runtime. Any answer from the dispatcher other than logical true counts as
// not printed.
bool printsVoucher(const std::string& comproba) {
  // substr(0, 2) on a shorter string returns the whole string, so an empty or one-letter COMPROBA
  // does print.
  const std::string head = comproba.substr(0, 2);
  return head != "FE" && head != "FC" && head != "CE" && head != "CC";
}

bool DATADICCLI(datastore::Session& s, tables::WorkArea& movements) {
  // At end of file there is no current movement, so nothing is printed.
  if (movements.eof() || !printsVoucher(textOf(movements, "COMPROBA"))) return false;
  return runPrintAction(s, "11007");
}

bool runPrintAction(datastore::Session& s, const std::string& code) {
  if (!s.rt.functions().contains("CENTROIMPR")) {
    s.ui.message(kActionNotFound, "Atención.....", ui::Icon::Warning);
    return false;
  }
  datastore::AreaKeeper keep(s.ws);
  try {
    const expr::Value printed = s.rt.call("CENTROIMPR", {expr::Value(code)});
    return printed.isLogical() && printed.logical();
  } catch (const expr::Error& e) {
    s.ui.message(e.message(), "Error.....", ui::Icon::Stop);
    return false;
  }
}

}  // namespace orv::accounts
