// Registration of the cheques' screens.
#include "cheques/screens/register_cheque_screens.h"

#include <QApplication>

#include "cheques/logic/cheque_functions.h"
#include "cheques/logic/cheque_register.h"
#include "cheques/logic/chronology.h"
#include "cheques/screens/cheque_register_screen.h"
#include "cheques/screens/chronology_screen.h"
#include "cheques/screens/search3_dialog.h"
#include "cheques/screens/series_dialog.h"
#include "cheques/screens/status_dialog.h"
#include "datastore/logic/session.h"
#include "expr/args.h"

namespace orv::cheques {
namespace {

using expr::Args;
using expr::Value;

const ChequeKind& kindArg(Args& args, std::size_t i) {
  const ChequeKind* k = chequeKindOf(args.has(i) ? args.text(i) : std::string());
  if (!k) args.fail(std::string(args.name()) + ": el tipo debe ser \"RECI\" o \"GIRA\"");
  return *k;
}

// NUEVOSCHEQ called by name: a register of its own (for F4 and the names)
// unless the register screen of the kind is open.
bool newSeries(datastore::Session& s, const ChequeKind& kind) {
  ChequeRegisterScreen* screen = ChequeRegisterScreen::active();
  if (screen && &screen->registerTables().kind() == &kind) {
    screen->newSeries();
    return true;
  }
  auto reg = ChequeRegister::open(s, kind);
  if (!reg) return false;
  std::string code;
  expr::Number total;
  return SeriesDialog::run(s, kind, QApplication::activeWindow(), &code, &total);
}

// ESTADCHEQ called by name: the register screen's current counterparty, or
// the counterparty of MCODIGO in a register of its own.
bool statusOf(datastore::Session& s, const ChequeKind& kind) {
  if (ChequeRegisterScreen* screen = ChequeRegisterScreen::active())
    return StatusDialog::run(screen->registerTables(), QApplication::activeWindow());
  const Value* code = s.rt.vars().find("MCODIGO");
  const std::string wanted = code && code->isText() ? code->text() : std::string();
  auto reg = ChequeRegister::open(s, kind);
  if (!reg || !reg->search("Código", wanted)) return false;
  return StatusDialog::run(*reg, QApplication::activeWindow());
}

}  // namespace

void registerChequeScreens(datastore::Session& s) {
  registerChequeFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  f.add("LSTCHEQUES", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("LSTCHEQUES", a);
    ChequeRegisterScreen::run(*ss, kindArg(args, 0), QApplication::activeWindow());
    return Value();
  });
  f.add("NUEVOSCHEQ", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("NUEVOSCHEQ", a);
    return Value(newSeries(*ss, kindArg(args, 0)));
  });
  f.add("ESTADCHEQ", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ESTADCHEQ", a);
    return Value(statusOf(*ss, kindArg(args, 0)));
  });
  f.add("LSTCHECRONO", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("LSTCHECRONO", a);
    ChronologyScreen::run(*ss, kindArg(args, 0), QApplication::activeWindow());
    return Value();
  });
  f.add("BUSCA3", [](expr::Runtime&, std::vector<Value>&) {
    ChequeRegisterScreen* screen = ChequeRegisterScreen::active();
    if (!screen) return Value(false);
    const bool moved = Search3Dialog::run(screen->registerTables(), QApplication::activeWindow());
    screen->recount();
    return Value(moved);
  });
  f.add("RANGFECCHE", [](expr::Runtime&, std::vector<Value>&) {
    ChronologyScreen* screen = ChronologyScreen::active();
    if (!screen) return Value(false);
    screen->chooseRange();
    return Value(true);
  });
  f.add("FILTRADEP", [](expr::Runtime&, std::vector<Value>&) {
    ChronologyScreen* screen = ChronologyScreen::active();
    if (!screen) return Value(false);
    screen->depositCheques();
    return Value(true);
  });
  f.add("CHEQ_DEP", [](expr::Runtime&, std::vector<Value>& a) {
    Args args("CHEQ_DEP", a);
    ChronologyScreen* screen = ChronologyScreen::active();
    if (!screen) return Value(false);
    return Value(screen->depositRange(args.date(0), args.date(1)));
  });
}

}  // namespace orv::cheques
