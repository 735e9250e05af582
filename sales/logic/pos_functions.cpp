// Registration of the point-of-sale routines, and the cash drawer.
#include "sales/logic/pos_functions.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "expr/runtime.h"
#include "sales/logic/pos_sale.h"
#include "shell/logic/rights.h"
#include "ui/ui.h"

namespace orv::sales {
namespace {

using expr::Args;
using expr::Number;
using expr::Value;

constexpr const char* kHeldName = "VENTASPOS";
// The rights entry of the menu entry "Punto de Venta".
constexpr const char* kPosRight = "V03";
constexpr int kPosRightPosition = 2;

struct Slots {
  PosSale* screen = nullptr;
  std::unique_ptr<PosSale> script;
};

Slots& slotsOf(datastore::Session& s) {
  std::shared_ptr<void>& held = s.held[kHeldName];
  if (!held) held = std::make_shared<Slots>();
  return *static_cast<Slots*>(held.get());
}

PosSale& posArg(datastore::Session& s, Args& args) {
  PosSale* pos = currentPos(s, true);
  if (!pos) args.fail(std::string(args.name()) + ": no se pudo abrir el punto de venta");
  return *pos;
}

std::string textArg(Args& args, std::size_t i) {
  return args.has(i) && args.at(i).isText() ? args.at(i).text() : std::string();
}

Number numberArg(Args& args, std::size_t i) {
  return args.has(i) && args.at(i).isNumber() ? args.at(i).number() : Number();
}

// The user logged in (OPSWUS {"cUsuario", name}), "" when none.
std::string userName(const expr::Runtime& rt) {
  const Value* v = const_cast<expr::Runtime&>(rt).vars().find("OPSWUS");
  if (!v || !v->isArray()) return {};
  for (const Value& pair : *v->array())
    if (pair.isArray() && pair.array()->size() == 2 && (*pair.array())[0].isText() &&
        (*pair.array())[0].text() == "cUsuario" && (*pair.array())[1].isText())
      return datastore::trimBoth((*pair.array())[1].text());
  return {};
}

std::string clock(datastore::Session& s) {
  const std::time_t t = std::chrono::system_clock::to_time_t(s.now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

void setScreenPos(datastore::Session& s, PosSale* pos) {
  Slots& slots = slotsOf(s);
  if (pos) slots.script.reset();
  slots.screen = pos;
}

PosSale* currentPos(datastore::Session& s, bool open) {
  Slots& slots = slotsOf(s);
  if (slots.screen) return slots.screen;
  if (slots.script && !slots.script->buffer().isOpen()) slots.script.reset();
  if (!slots.script && open) slots.script = PosSale::open(s, false);
  return slots.script.get();
}

bool ABRECAJA(datastore::Session& s) {
  const std::string user = userName(s.rt);
  const std::string who = "usuario " + (user.empty() ? std::string("(sin usuario)") : user) + ", terminal " +
                          s.terminalId() + ", " + clock(s);
  if (!shell::currentRights(s.rt).allows(kPosRight, kPosRightPosition)) {
    s.log.note("Cajón de dinero no abierto (sin permiso de Punto de Venta)", who);
    ui::PARE(s.ui, "No tiene permiso para abrir el cajón de dinero.");
    return false;
  }
  s.log.note("Cajón de dinero abierto", who);
  if (!s.rt.functions().contains("EJECUTAR")) return false;
  try {
    const Value ran = s.rt.call("EJECUTAR", {Value(std::string(kDrawerScript))});
    return ran.isLogical() && ran.logical();
  } catch (const expr::Error& e) {
    s.ui.message(e.message(), "Error.....", ui::Icon::Stop);
    return false;
  }
}

void registerPosFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("INICIVTAPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("INICIVTAPOS", a);
    posArg(*ss, args).INICIVTAPOS();
    return Value(true);
  });
  f.add("CAJEROPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("CAJEROPOS", a);
    return Value(posArg(*ss, args).cashierLeft());
  });
  f.add("PRODUCTOPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PRODUCTOPOS", a);
    return Value(posArg(*ss, args).productLeft());
  });
  f.add("GRABAITEMPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAITEMPOS", a);
    const bool modifying = args.has(0) && args.at(0).isLogical() && args.at(0).logical();
    return Value(posArg(*ss, args).GRABAITEMPOS(modifying));
  });
  f.add("MODIITEMPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("MODIITEMPOS", a);
    return Value(posArg(*ss, args).MODIITEMPOS());
  });
  f.add("ENCERAVARPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ENCERAVARPOS", a);
    posArg(*ss, args).ENCERAVARPOS();
    return Value(true);
  });
  f.add("ACCBTN3V", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACCBTN3V", a);
    PosSale& pos = posArg(*ss, args);
    pos.entry().cancel();
    pos.ENCERAVARPOS();
    return Value(true);
  });
  f.add("REFREGETPOS", [ss](expr::Runtime& rt, std::vector<Value>& a) {
    Args args("REFREGETPOS", a);
    posArg(*ss, args);
    expr::Array out;
    for (const char* name : {"MSLDBOD1", "MSLDBOD2", "MSLDBOD3", "MSLDBOD4", "MSLDBOD5", "MSLDBOD6", "MSLDBOD7",
                             "MSLDBOD8", "MSLDBOD9", "MSLDBOD0"}) {
      const Value* v = rt.vars().find(name);
      out.push_back(v ? *v : Value(Number()));
    }
    return Value::array(std::move(out));
  });
  f.add("SELECEMIS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("SELECEMIS", a);
    expr::Array out;
    for (const std::string& name : posArg(*ss, args).issuersFor(datastore::upperAscii(textArg(args, 0))))
      out.push_back(Value(name));
    return Value::array(std::move(out));
  });
  f.add("ACTBUFFFRPG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTBUFFFRPG", a);
    return Value(posArg(*ss, args).ACTBUFFFRPG(textArg(args, 0), textArg(args, 1), textArg(args, 2),
                                                numberArg(args, 3)));
  });
  f.add("EDIBUFFFRPG", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("EDIBUFFFRPG", a);
    auto row = posArg(*ss, args).EDIBUFFFRPG(static_cast<std::uint32_t>(numberArg(args, 0).toInt()));
    if (!row) return Value();
    return Value::array({Value(row->medium), Value(row->issuer), Value(row->number), Value(row->amount)});
  });
  f.add("GRABACAMBIO", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABACAMBIO", a);
    return Value(posArg(*ss, args).GRABACAMBIO(numberArg(args, 0)));
  });
  f.add("PAGOSPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PAGOSPOS", a);
    const PaymentState st = posArg(*ss, args).paymentState();
    return Value::array({Value(st.paid), Value(st.balance), Value(st.change)});
  });
  f.add("FINVTAPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("FINVTAPOS", a);
    const long action = args.has(0) && args.at(0).isNumber() ? static_cast<long>(args.at(0).number().toInt()) : 1;
    const PosAction chosen = action == 2   ? PosAction::Register
                             : action == 3 ? PosAction::Resume
                             : action == 4 ? PosAction::Abandon
                                           : PosAction::RegisterAndPrint;
    const PosOutcome r = posArg(*ss, args).finish(chosen);
    return Value(r.closeCounter);
  });
  f.add("GRABAVTAPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAVTAPOS", a);
    const bool print = args.has(0) && args.at(0).isLogical() && args.at(0).logical();
    PosSale& pos = posArg(*ss, args);
    const PosOutcome r = pos.GRABAVTAPOS(print);
    if (r.posted) pos.INICIVTAPOS();
    return Value(r.posted);
  });
  f.add("REIMPPOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("REIMPPOS", a);
    return Value(posArg(*ss, args).reprint());
  });
  f.add("ABRECAJA", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ABRECAJA", a);
    return Value(ABRECAJA(*ss));
  });
}

}  // namespace orv::sales
