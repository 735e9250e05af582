// Registration of the accounts' screens.
#include "accounts/screens/register_accounts_screens.h"

#include <QApplication>

#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/screens/counterparty_form.h"
#include "accounts/screens/date_dialogs.h"
#include "accounts/screens/register_screen.h"
#include "accounts/screens/report_choice_dialog.h"
#include "accounts/screens/search_dialog.h"
#include "datastore/logic/session.h"
#include "expr/args.h"
#include "tables/work_area.h"

namespace orv::accounts {
namespace {

using expr::Args;
using expr::Value;

// DATOSCLIENTES called by name: a register of its own, on the code of
// MCODIGO when it names one of the kind's rows.
bool standaloneForm(datastore::Session& s, char mode, const AccountKind& kind) {
  const Value* code = s.rt.vars().find("MCODIGO");
  const std::string wanted = code && code->isText() ? code->text() : std::string();
  auto reg = CounterpartyRegister::open(s, kind);
  if (!reg) return false;
  if (mode == 'M' && !wanted.empty()) reg->search("Código", wanted);
  return CounterpartyForm::run(*reg, mode, QApplication::activeWindow());
}

}  // namespace

void registerAccountsScreens(datastore::Session& s) {
  registerAccountsFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("LSTTERCEROS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("LSTTERCEROS", a);
    RegisterScreen::run(*ss, kindArg(args, 0), QApplication::activeWindow());
    return Value();
  });
  f.add("DATOSCLIENTES", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("DATOSCLIENTES", a);
    const char mode = args.has(0) && !args.text(0).empty() && std::toupper(args.text(0)[0]) == 'N' ? 'N' : 'M';
    return Value(standaloneForm(*ss, mode, kindArg(args, 1)));
  });
  f.add("INFCARTERA", [ss](expr::Runtime&, std::vector<Value>&) {
    ReportChoiceDialog::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("SELFECORTE", [](expr::Runtime&, std::vector<Value>&) {
    auto [date, accepted] = CutoffDateDialog::run(expr::Date::today(), QApplication::activeWindow());
    return Value::array({Value(date), Value(accepted)});
  });
  f.add("BUSCA1", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BUSCA1", a);
    tables::WorkArea* area = ss->ws.find(args.text(0));
    if (!area) args.fail("BUSCA1: no hay una tabla abierta con el alias " + args.text(0));
    return Value(SearchDialog::run(*area, textList(args, 1), textList(args, 2), QApplication::activeWindow()));
  });
}

}  // namespace orv::accounts
