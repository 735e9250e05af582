// ALERTDOC, INICIDOC, ACTUALDOC, CHECKNUMDOC and the sequences screen's edit.
#include "numbering/logic/document_sequences.h"

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/record_locks.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/sequence_successor.h"
#include "numbering/logic/sequence_table.h"
#include "tables/work_area.h"

namespace orv::numbering {

using datastore::Session;

namespace {

constexpr const char* kTitle = "Atención.....";

void stop(Session& s, const std::string& text) { s.ui.message(text, kTitle, ui::Icon::Stop); }

// Whether a posting of this process already holds the row of `code` (it
// took a number of that sequence and has not run yet): another lock of the
// row from this process would wait for itself for ever.
bool reservedHere(Session& s, std::string_view code) {
  std::vector<tables::WorkArea*> holders;
  for (tables::WorkArea* a : s.ws.openAreas())
    if (!a->lockedRecords().empty() && a->path().size() >= 12 &&
        datastore::equalsIgnoreCase(a->path().substr(a->path().size() - 12), "OrvNuDoc.dbf"))
      holders.push_back(a);
  if (holders.empty()) return false;
  SequenceTable t(s);
  if (!t.isOpen() || !t.find(code)) return false;
  for (tables::WorkArea* a : holders)
    if (a->path() == t.area().path() && a->isLocked(t.area().recno())) return true;
  return false;
}

}  // namespace

bool ALERTDOC(Session& s) {
  bool ready = false;
  {
    SequenceTable t(s);
    if (t.isOpen()) {
      tables::WorkArea& a = t.area();
      a.setOrder(0);
      a.goTop();
      ready = !a.eof();
      for (; ready && !a.eof(); a.skip(1))
        if (datastore::trimBoth(t.currentNumber()).empty()) ready = false;
    }
  }
  if (!ready) stop(s, kSequencesNotReady);
  return ready;
}

std::string INICIDOC(Session& s, std::string_view code) {
  SequenceTable t(s);
  if (!t.isOpen()) return {};
  if (!t.find(code)) {
    stop(s, kSequenceNotFound);
    return {};
  }
  return t.currentNumber();
}

std::optional<std::string> takeDocumentNumber(Session& s, datastore::Posting& p, std::string_view code,
                                              const std::function<bool(const std::string&)>& inUse) {
  if (reservedHere(s, code)) {
    stop(s, "El consecutivo " + std::string(code) + " ya está reservado por el documento que se está registrando.");
    return std::nullopt;
  }
  const std::string number = p.takeNumber(code, inUse);
  if (number.empty()) return std::nullopt;  // no row or no room: told by the posting
  if (datastore::trimBoth(number).empty()) {
    stop(s, kSequencesNotReady);
    return std::nullopt;
  }
  Successor next = nextDocumentNumber(number);
  if (!next.ok) {
    stop(s, next.problem);
    return std::nullopt;
  }
  return number;
}

std::optional<std::string> ACTUALDOC(Session& s, std::string_view code) {
  s.rt.vars().set("XNUMERO", expr::Value(std::string()));
  std::optional<std::string> number;
  {
    datastore::Posting p(s, "Consecutivo " + std::string(code));
    number = takeDocumentNumber(s, p, code);
    if (!number) return std::nullopt;
    tables::Status st = p.run();
    if (!st) return std::nullopt;  // the journal told the user
  }
  s.rt.vars().set("XNUMERO", expr::Value(*number));
  return number;
}

std::string documentNameOf(std::string_view code) {
  const std::string c = datastore::upperAscii(datastore::trimBoth(code));
  if (c == "IE") return "Entrada de Inventario ";
  if (c == "IS") return "Salida de Inventario ";
  if (c == "IT") return "Transferencia de Inventario ";
  if (c == "IA") return "Ajuste de Inventario ";
  return {};
}

bool CHECKNUMDOC(Session& s, tables::WorkArea& trInv, std::string_view code, const std::string& previous) {
  datastore::AreaKeeper keep(s.ws);
  const expr::Value* typed = s.rt.vars().find("MNUMERO");
  std::string number = (typed && typed->isText()) ? typed->text() : std::string();
  const int pos = trInv.fieldPos("NUMERO");
  const int width = pos >= 0 ? trInv.header().fields[static_cast<std::size_t>(pos)].desc.width : 8;
  const int order = trInv.order();
  const std::uint32_t recno = trInv.recno();
  bool used = false;
  if (trInv.setOrder("TipoNumero")) {
    auto found =
        trInv.seek(expr::Value(std::string(code) + datastore::padRight(number, static_cast<std::size_t>(width))));
    used = found && *found;
  }
  trInv.setOrder(order);
  trInv.goTo(recno);
  if (!used) return true;
  s.ui.tones({{3000, 60}});
  s.ui.message(documentNameOf(code) + std::string(code) + datastore::trimRight(number) + " ya emitida",
               "Atención......", ui::Icon::Stop);
  s.rt.vars().set("MNUMERO", expr::Value(previous));
  return false;
}

bool setSequenceNumber(Session& s, tables::WorkArea& nuDoc, const std::string& number) {
  if (datastore::trimBoth(number).empty()) {
    stop(s, "Debe ingresar el próximo número del documento.");
    return false;
  }
  datastore::AreaKeeper keep(s.ws);
  s.ws.select(nuDoc.number());
  if (!datastore::REC_LOCK(s, 0)) return false;
  tables::Status st = nuDoc.put("NUM_INI", expr::Value(number));
  if (st) st = nuDoc.commit();
  tables::Status un = nuDoc.unlockAll();
  if (st) st = un;
  if (!st) {
    s.ui.message("No se pudo grabar el número;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return true;
}

}  // namespace orv::numbering
