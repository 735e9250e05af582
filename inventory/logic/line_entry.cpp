// The line-editing protocol of the document screens.
#include "inventory/logic/line_entry.h"

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "ui/ui.h"

namespace orv::inventory {

namespace {

void tellFailure(datastore::Session& s, const std::string& what, const tables::Status& st) {
  s.ui.message(what + ";" + st.toString(), "Error.....", ui::Icon::Stop);
}

}  // namespace

LineEntry::LineEntry(datastore::Session& s, LineBuffer& buffer, LineRules& rules)
    : s_(s), buffer_(buffer), rules_(rules) {}

LineControls LineEntry::controls() const {
  LineControls c;
  switch (state_) {
    case LineState::Header:
      break;
    case LineState::Idle:
      c.grid = c.add = c.modify = c.remove = c.finish = true;
      break;
    case LineState::Adding:
    case LineState::Modifying:
      c.fields = c.save = c.cancel = true;
      break;
  }
  return c;
}

void LineEntry::headerCompleted() {
  if (state_ == LineState::Header) state_ = LineState::Idle;
}

void LineEntry::headerReopened() {
  rules_.clearLine();
  modifying_ = 0;
  state_ = LineState::Header;
}

bool LineEntry::beginNew() {
  if (state_ == LineState::Header) return false;
  if (state_ != LineState::Adding) rules_.clearLine();
  modifying_ = 0;
  state_ = LineState::Adding;
  return true;
}

bool LineEntry::beginModify(std::uint32_t recno) {
  if (state_ == LineState::Header) return false;
  std::optional<BufferLine> line = buffer_.read(recno);
  if (!line) return false;
  rules_.loadLine(*line);
  modifying_ = recno;
  state_ = LineState::Modifying;
  return true;
}

LineEntry::SaveOutcome LineEntry::save() {
  if (state_ != LineState::Adding && state_ != LineState::Modifying) return {};
  SaveOutcome out = store(state_ == LineState::Modifying ? modifying_ : 0);
  if (out.saved) {
    modifying_ = 0;
    state_ = LineState::Adding;
  }
  return out;
}

bool LineEntry::storeCurrent(bool modifying) {
  std::uint32_t replacing = 0;
  if (modifying) {
    std::optional<BufferLine> current = buffer_.current();
    if (!current) return false;
    replacing = current->recno;
  }
  return store(replacing).saved;
}

bool LineEntry::loadCurrent() {
  std::optional<BufferLine> current = buffer_.current();
  if (!current) return false;
  rules_.loadLine(*current);
  return true;
}

LineEntry::SaveOutcome LineEntry::store(std::uint32_t replacing) {
  SaveOutcome out;
  std::optional<BufferLine> line = rules_.composeLine();
  if (!line) return out;
  if (replacing) {
    std::optional<BufferLine> previous = buffer_.read(replacing);
    if (!previous) {
      tellFailure(s_, "No se pudo modificar la línea", tables::Status::notFound("la línea ya no existe"));
      return out;
    }
    tables::Status st = buffer_.replace(replacing, *line);
    if (!st) {
      tellFailure(s_, "No se pudo modificar la línea", st);
      return out;
    }
    line->recno = replacing;
    rules_.lineStored(&*previous, *line);
  } else {
    auto recno = buffer_.append(*line);
    if (!recno) {
      tellFailure(s_, "No se pudo grabar la línea", recno.status());
      return out;
    }
    line->recno = *recno;
    out.appended = true;
    rules_.lineStored(nullptr, *line);
  }
  out.saved = true;
  out.recno = line->recno;
  rules_.clearLine();
  refreshTotals();
  return out;
}

void LineEntry::cancel() {
  if (state_ == LineState::Header) return;
  rules_.clearLine();
  modifying_ = 0;
  state_ = LineState::Idle;
}

LineEntry::RemoveOutcome LineEntry::remove(std::uint32_t recno) {
  RemoveOutcome out;
  if (state_ != LineState::Idle) return out;
  std::optional<BufferLine> line = buffer_.read(recno);
  if (!line) return out;
  ui::KBBELL(s_.ui);
  const int answer = s_.ui.ask("Desea borrar registro de " + datastore::trimRight(line->descrip), "Atención....",
                               {" &No ", " &Si "}, ui::Icon::Question);
  if (answer != 1) return out;
  rules_.lineRemoved(*line);
  auto neighbour = buffer_.remove(recno);
  if (!neighbour) {
    tellFailure(s_, "No se pudo borrar la línea", neighbour.status());
    refreshTotals();
    return out;
  }
  out.removed = true;
  out.neighbour = *neighbour;
  refreshTotals();
  return out;
}

bool LineEntry::synchronise() {
  std::optional<HeaderValues> h = rules_.header();
  if (!h) return true;
  auto written = buffer_.synchronise(*h);
  if (!written) {
    tellFailure(s_, "No se pudieron actualizar las líneas del documento", written.status());
    return false;
  }
  return true;
}

CloseDecision LineEntry::closeRequest(bool escapeInLineFields) {
  if (state_ == LineState::Adding || state_ == LineState::Modifying) {
    cancel();
    if (escapeInLineFields) return CloseDecision::Stay;
  }
  if (buffer_.count() == 0 && !rules_.hasParty()) return CloseDecision::Close;
  return CloseDecision::Finish;
}

LineFooters LineEntry::refreshTotals() {
  const std::vector<BufferLine> lines = buffer_.lines();
  LineFooters f;
  for (const BufferLine& l : lines) {
    ++f.count;
    f.quantity = f.quantity + l.cantidad;
    f.value = f.value + rules_.lineValue(l);
  }
  rules_.totals(lines);
  footers_ = f;
  return f;
}

}  // namespace orv::inventory
