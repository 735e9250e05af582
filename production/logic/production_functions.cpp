// Registration of the production orders' routines.
#include "production/logic/production_functions.h"

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "expr/number_text.h"
#include "production/logic/code_lookup.h"
#include "production/logic/production_tables.h"
#include "production/logic/scratch_movements.h"
#include "tables/work_area.h"

namespace orv::production {

namespace {

using expr::Args;
using expr::Value;

std::string textArg(Args& args, std::size_t i) {
  if (!args.has(i)) return {};
  return args.at(i).isText() ? args.text(i) : expr::displayText(args.at(i));
}

LookupRequest lookupArgs(Args& args) {
  LookupRequest r;
  r.alias = textArg(args, 0);
  r.value = textArg(args, 1);
  r.field = textArg(args, 2);
  r.descriptionField = textArg(args, 3);
  r.filter = textArg(args, 4);
  r.extraField = textArg(args, 5);
  r.target = textArg(args, 6);
  r.title = textArg(args, 7);
  return r;
}

expr::Number numberArg(Args& args, std::size_t i) {
  if (!args.has(i)) return expr::Number();
  if (args.at(i).isText()) {
    auto n = expr::Number::parse(args.text(i));
    if (!n) args.fail("la cantidad \"" + args.text(i) + "\" no es un número");
    return *n;
  }
  return args.number(i);
}

}  // namespace

void registerProductionFunctions(datastore::Session& s, ScriptRunFn scripts) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  auto runner = [ss, scripts] { return scripts ? scripts : libraryScripts(*ss); };

  f.add("CONTRPRTOP", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("CONTRPRTOP", a);
    tables::WorkArea* scratch = ss->ws.find(kScratchAlias);
    if (!scratch) args.fail("no hay una orden de producción abierta (falta PdtInv)");
    const Value* boden = ss->rt.vars().find("BODEN");
    const std::string warehouse = boden && boden->isText() ? datastore::trimBoth(boden->text()) : std::string();
    auto copied = CONTRPRTOP(*scratch, warehouse);
    if (!copied) args.fail(copied.status().toString());
    return Value(*copied);
  });
  f.add("PESQUISA2", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PESQUISA2", a);
    return Value(PESQUISA2(*ss, lookupArgs(args)));
  });
  f.add("EDITPESQUI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("EDITPESQUI", a);
    return Value(EDITPESQUI(*ss, lookupArgs(args)));
  });
  f.add("LIMITEOP", [ss, runner](expr::Runtime&, std::vector<Value>& a) {
    Args args("LIMITEOP", a);
    auto order = ProductionOrder::open(*ss, runner());
    if (!order) return Value(expr::Number());
    const std::string product = textArg(args, 0);
    const std::string problem = order->productProblem(product);
    if (!problem.empty()) args.fail(problem);
    const LimitResult limit = order->computeLimit(product, datastore::trimBoth(textArg(args, 1)));
    if (!limit.ok) args.fail(limit.problem);
    return Value(limit.limit);
  });
  f.add("GRABAOP", [ss, runner](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAOP", a);
    auto order = ProductionOrder::open(*ss, runner());
    if (!order) return Value(std::string());
    OrderInput in = order->defaults();
    in.product = textArg(args, 0);
    in.quantity = numberArg(args, 1);
    in.exitWarehouse = textArg(args, 2);
    in.entryWarehouse = textArg(args, 3);
    if (args.has(4)) in.date = args.at(4).isText() ? expr::Date::ctod(args.text(4)) : args.date(4);
    const OrderResult r = order->produce(in);
    return Value(r.posted ? r.number : std::string());
  });
}

}  // namespace orv::production
