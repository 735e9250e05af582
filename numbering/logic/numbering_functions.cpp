// Registration of the numbering routines.
#include "numbering/logic/numbering_functions.h"

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "numbering/logic/document_sequences.h"
#include "numbering/logic/sequence_successor.h"
#include "tables/work_area.h"

namespace orv::numbering {
namespace {

using expr::Value;

std::string textArg(std::vector<Value>& a, std::size_t i) {
  return i < a.size() && a[i].isText() ? a[i].text() : std::string();
}

// The OrvTrInv work area CHECKNUMDOC seeks in: the alias given, else the
// open area whose table is the company's OrvTrInv.
tables::WorkArea* transactionsArea(datastore::Session& s, const std::string& alias) {
  if (!alias.empty()) return s.ws.find(alias);
  for (tables::WorkArea* a : s.ws.openAreas()) {
    std::string file = a->path();
    std::size_t slash = file.find_last_of("/\\");
    if (datastore::equalsIgnoreCase(file.substr(slash == std::string::npos ? 0 : slash + 1), "OrvTrInv.dbf")) return a;
  }
  return nullptr;
}

}  // namespace

void registerNumberingFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* session = &s;
  // SIG_DOC(number [, step]) -> text; "" (after the message) when the number has no successor.
  f.add("SIG_DOC", [session](expr::Runtime&, std::vector<Value>& a) {
    expr::Args args("SIG_DOC", a);
    const std::string number = args.has(0) ? args.text(0) : std::string();
    const int step = static_cast<int>(args.integer(1, 1));
    Successor next = nextDocumentNumber(number, step);
    if (!next.ok) {
      session->ui.message(next.problem, "Atención.....", ui::Icon::Stop);
      return Value(std::string());
    }
    return Value(next.number);
  });
  f.add("INICIDOC",
        [session](expr::Runtime&, std::vector<Value>& a) { return Value(INICIDOC(*session, textArg(a, 0))); });
  // ACTUALDOC(code): XNUMERO := the number taken; returns it too ("" when refused).
  f.add("ACTUALDOC", [session](expr::Runtime&, std::vector<Value>& a) {
    auto n = ACTUALDOC(*session, textArg(a, 0));
    return Value(n ? *n : std::string());
  });
  f.add("ALERTDOC", [session](expr::Runtime&, std::vector<Value>&) { return Value(ALERTDOC(*session)); });
  // CHECKNUMDOC(code, previous [, field [, alias]]): the field object of a
  // screen has no meaning here; the OrvTrInv area is the alias given or the open one.
  f.add("CHECKNUMDOC", [session](expr::Runtime&, std::vector<Value>& a) {
    tables::WorkArea* area = transactionsArea(*session, textArg(a, 3));
    if (!area) throw expr::Error("CHECKNUMDOC: la tabla de transacciones de inventario no está abierta");
    return Value(CHECKNUMDOC(*session, *area, textArg(a, 0), textArg(a, 1)));
  });
}

}  // namespace orv::numbering
