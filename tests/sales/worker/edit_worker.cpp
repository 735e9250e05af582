// The worker process of the sales correction tests: another workstation of
// the installation DIR correcting a posted invoice.
//
//   edit_worker edit DIR TERMINAL NUMBER QUANTITY [BARRIER]
//       loads sales invoice NUMBER for correction, sets the quantity of its
//       first line to QUANTITY and registers it. With BARRIER (a folder), it
//       writes BARRIER/loaded-TERMINAL once loaded and waits for BARRIER/go
//       before registering. Prints "ok" when registered, "replaced" when
//       another workstation registered a correction first.
//
// The crash hook of the data store (ORV_CRASH_AFTER_WRITES) ends the
// process with code 86 part way through the posting.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "sales/logic/sales_edit.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/scripted_ui.h"

namespace {

using namespace orv;
using expr::Value;
namespace fs = std::filesystem;

int edit(datastore::Session& s, const std::string& number, const std::string& quantity, const std::string& barrier,
         const std::string& terminal) {
  std::uint32_t recno = 0;
  {
    inventory::OpenedTable h(s, "ORVTRVTS", "ORVTRVTX", "WkVt", true);
    if (!h.isOpen() || !h.setOrder("NumTipo")) return 1;
    auto hit = h.area().seek(Value(datastore::padRight(number, 8)));
    if (!hit || !*hit) return 1;
    recno = h.area().recno();
  }
  auto e = sales::SalesEdit::open(s, recno, false);
  if (!e) return 1;
  auto lines = e->invoice().buffer().lines();
  if (lines.empty() || !e->invoice().entry().beginModify(lines[0].recno)) return 1;
  s.rt.vars().set("MCANTIDAD", Value(*expr::Number::parse(quantity)));
  if (!e->invoice().entry().save().saved) return 1;
  if (!barrier.empty()) {
    std::ofstream(fs::path(barrier) / ("loaded-" + terminal)) << "1";
    for (int i = 0; i < 6000 && !fs::exists(fs::path(barrier) / "go"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const sales::EditOutcome r = e->GRABAVTAMOD();
  if (r.posted) {
    std::cout << "ok" << std::endl;
    return 0;
  }
  if (r.replaced) {
    std::cout << "replaced" << std::endl;
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 5 || args[0] != "edit") {
    std::cerr << "uso: edit_worker edit DIR TERMINAL NUMERO CANTIDAD [BARRERA]\n";
    return 2;
  }
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s{rt, ws, ui, args[1]};
  s.openRetryWait = std::chrono::milliseconds(20);
  accounts::testing::selectCompany(s, args[2]);
  inventory::registerInventoryRebuilds(s);
  accounts::registerAccountRebuilds(s);
  const int rc = edit(s, args[3], args[4], args.size() > 5 ? args[5] : std::string(), args[2]);
  if (rc == 1)
    for (const std::string& line : ui.log()) std::cerr << line << '\n';
  return rc;
}
