// Registration of the production orders' screens.
#include "production/screens/register_production_screens.h"

#include <QApplication>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "expr/number_text.h"
#include "production/logic/production_order.h"
#include "production/screens/order_screen.h"

namespace orv::production {

namespace {

using expr::Args;
using expr::Value;

// PRODUCCDLL: the tables prepared, the screen for mode "1", everything the
// order opened closed again.
bool produccdll(datastore::Session& s, const std::string& mode) {
  auto order = ProductionOrder::open(s);
  if (!order) return false;
  if (datastore::trimBoth(mode) != "1") return false;
  return OrderScreen::run(*order, QApplication::activeWindow());
}

}  // namespace

void registerProductionScreens(datastore::Session& s) {
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("PRODUCCDLL", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PRODUCCDLL", a);
    std::string mode;
    if (args.has(0)) mode = args.at(0).isText() ? args.text(0) : expr::displayText(args.at(0));
    return Value(produccdll(*ss, mode));
  });
  f.add("ORDENPROD", [ss](expr::Runtime&, std::vector<Value>&) { return Value(produccdll(*ss, "1")); });
}

}  // namespace orv::production
