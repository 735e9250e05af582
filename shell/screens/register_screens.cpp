// Registration of the shell's screens.
#include "shell/screens/register_screens.h"

#include <QApplication>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/session.h"
#include "shell/logic/shell_functions.h"
#include "shell/screens/calendar_dialog.h"
#include "shell/screens/grid_editor_dialog.h"
#include "shell/screens/lookup_key.h"
#include "shell/screens/user_editor_dialog.h"

namespace orv::shell {
namespace {

using expr::Value;

expr::Date toDate(const QDate& d)
{
  return expr::Date::fromYmd(d.year(), d.month(), d.day()).value_or(expr::Date());
}

}  // namespace

void registerShellScreens(datastore::Session& s)
{
  registerShellFunctions(s);
  auto* lookup = new LookupKey(s, qApp);
  lookup->install();
  datastore::Session* session = &s;
  auto& f = s.rt.functions();
  f.add("USUARIOS", [session](expr::Runtime&, std::vector<Value>&) {
    UserEditorDialog::run(*session, QApplication::activeWindow());
    return Value();
  });
  f.add("MICALENDAR", [](expr::Runtime&, std::vector<Value>&) {
    return Value(toDate(CalendarDialog::run(QApplication::activeWindow())));
  });
  f.add("KBCONTRA", [lookup](expr::Runtime&, std::vector<Value>& args) {
    std::string variable;
    for (const Value& a : args)
      if (a.isText() && !a.text().empty())
        variable = a.text();
    return Value(!variable.empty() && lookup->lookupVariable(variable, QApplication::activeWindow()));
  });
  // The maintenance button's routine, unless the data store registered it.
  if (!f.contains("AUTOMANTEN"))
    f.add("AUTOMANTEN", [session](expr::Runtime&, std::vector<Value>&) { return Value(datastore::AUTOMANTEN(*session)); });
  f.add("KBEDCTRA2", [session](expr::Runtime&, std::vector<Value>&) {
    GridEditorDialog::run(*session, QApplication::activeWindow());
    return Value();
  });
}

}  // namespace orv::shell
