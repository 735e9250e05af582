// Registration of the inventory documents' routines.
#include "inventory/logic/stock_document_functions.h"

#include <memory>

#include "datastore/logic/session.h"
#include "expr/args.h"
#include "inventory/logic/stock_document.h"

namespace orv::inventory {
namespace {

using expr::Args;
using expr::Value;

constexpr const char* kHeldName = "ENT_SALINV";

struct Slots {
  StockDocument* screen = nullptr;
  std::unique_ptr<StockDocument> script;
};

Slots& slotsOf(datastore::Session& s) {
  std::shared_ptr<void>& held = s.held[kHeldName];
  if (!held) held = std::make_shared<Slots>();
  return *static_cast<Slots*>(held.get());
}

// The families of routines: entries and exits share theirs.
enum class Family { EntryExit, Transfer, Adjustment, Any };

bool inFamily(DocumentKind k, Family f) {
  switch (f) {
    case Family::EntryExit:
      return k == DocumentKind::Entry || k == DocumentKind::Exit;
    case Family::Transfer:
      return k == DocumentKind::Transfer;
    case Family::Adjustment:
      return k == DocumentKind::Adjustment;
    case Family::Any:
      return true;
  }
  return false;
}

// The document a routine of `f` acts on; `wanted` forces the kind (reopened
// when the script's is of another).
StockDocument& documentFor(datastore::Session& s, Args& args, Family f, std::optional<DocumentKind> wanted = {}) {
  Slots& slots = slotsOf(s);
  auto fits = [&](StockDocument* d) { return d && inFamily(d->kind(), f) && (!wanted || d->kind() == *wanted); };
  if (fits(slots.screen)) return *slots.screen;
  if (slots.script && !slots.script->buffer().isOpen()) slots.script.reset();  // its buffer was taken over
  if (fits(slots.script.get())) return *slots.script;
  if (f == Family::Any) {
    if (slots.screen) return *slots.screen;
    if (slots.script) return *slots.script;
    args.fail(std::string(args.name()) + ": no hay un documento de inventario abierto");
  }
  DocumentKind kind = wanted ? *wanted
                      : f == Family::Transfer ? DocumentKind::Transfer
                      : f == Family::Adjustment ? DocumentKind::Adjustment
                                                : DocumentKind::Entry;
  slots.script.reset();
  slots.script = StockDocument::open(s, kind, false);
  if (!slots.script) args.fail(std::string(args.name()) + ": no se pudo abrir el documento de inventario");
  return *slots.script;
}

bool flag(Args& args) { return args.has(0) && args.at(0).isLogical() && args.at(0).logical(); }

void addFamily(datastore::Session& s, Family f, const char* ini, const char* save, const char* modify,
               const char* clear, const char* cancel, const char* post) {
  auto& fn = s.rt.functions();
  datastore::Session* ss = &s;
  fn.add(ini, [ss, f, ini](expr::Runtime&, std::vector<Value>& a) {
    Args args(ini, a);
    std::optional<DocumentKind> wanted;
    if (f == Family::EntryExit && args.has(0)) {
      wanted = documentKindOf(args.text(0));
      if (!wanted || !inFamily(*wanted, f)) args.fail(std::string(ini) + ": clase de documento desconocida");
    }
    documentFor(*ss, args, f, wanted).INIOTRINV();
    return Value(true);
  });
  fn.add(save, [ss, f, save](expr::Runtime&, std::vector<Value>& a) {
    Args args(save, a);
    return Value(documentFor(*ss, args, f).saveLine(flag(args)));
  });
  fn.add(modify, [ss, f, modify](expr::Runtime&, std::vector<Value>& a) {
    Args args(modify, a);
    return Value(documentFor(*ss, args, f).loadCurrentLine());
  });
  fn.add(clear, [ss, f, clear](expr::Runtime&, std::vector<Value>& a) {
    Args args(clear, a);
    documentFor(*ss, args, f).clearLine();
    return Value(true);
  });
  fn.add(cancel, [ss, f, cancel](expr::Runtime&, std::vector<Value>& a) {
    Args args(cancel, a);
    documentFor(*ss, args, f).entry().cancel();
    return Value(true);
  });
  fn.add(post, [ss, f, post](expr::Runtime&, std::vector<Value>& a) {
    Args args(post, a);
    return Value(documentFor(*ss, args, f).post(flag(args)).posted);
  });
}

}  // namespace

void setScreenDocument(datastore::Session& s, StockDocument* document) {
  Slots& slots = slotsOf(s);
  if (document) slots.script.reset();
  slots.screen = document;
}

void registerStockDocumentFunctions(datastore::Session& s) {
  addFamily(s, Family::EntryExit, "INIOTRINV", "GRABITEMINV", "MODIFITEM3", "ENCERAVAR3", "ACCIONBTN3",
            "GRABAOTRINV");
  addFamily(s, Family::Transfer, "INIOTRINV4", "GRABITEMI4", "MODIFITE4", "ENCERAVAR4", "ACCIONBTN4", "GRABAOTRI4");
  addFamily(s, Family::Adjustment, "INIOTRINV5", "GRABITEMI5", "MODIFITE5", "ENCERAVAR5", "ACCIONBTN5",
            "GRABAOTRI5");
  auto& fn = s.rt.functions();
  datastore::Session* ss = &s;
  fn.add("ACTUABUFF3", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUABUFF3", a);
    return Value(documentFor(*ss, args, Family::Any).entry().synchronise());
  });
  fn.add("TERCEROI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("TERCEROI", a);
    return Value(documentFor(*ss, args, Family::Any).partyLeft());
  });
  fn.add("BODEGASI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BODEGASI", a);
    return Value(documentFor(*ss, args, Family::Any).warehousesLeft());
  });
  fn.add("PRODUCTOI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("PRODUCTOI", a);
    return Value(documentFor(*ss, args, Family::Any).productLeft());
  });
  fn.add("NUMEROI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("NUMEROI", a);
    return Value(documentFor(*ss, args, Family::Any).numberLeft());
  });
}

}  // namespace orv::inventory
