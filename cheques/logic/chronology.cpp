// LSTCHECRONO's model.
#include "cheques/logic/chronology.h"

#include "accounts/logic/account_kind.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "accounts/logic/statement_range.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::cheques {

using expr::Date;
using expr::Number;
using expr::Value;
using tables::WorkArea;

namespace {

// Back on a remembered record of the file, or past its end.
void restore(WorkArea& f, std::uint32_t recno, bool atEnd) {
  // A remembered end-of-file position is reached again by going to the last record and skipping
  // one past it.
  if (!atEnd) {
    f.goTo(recno);
  } else if (f.goBottom()) {
    f.skip(1);
  }
}

}  // namespace

std::pair<Date, Date> depositRangeProposal(Date first, Date last, Date today) {
  // Both dates empty gives (today, today). With only last = the 10th and today = the 15th, first
  // becomes the 15th, then is pulled back to the 10th, giving (10th, 10th).
  if (first.isEmpty() && last.isEmpty()) return {today, today};
  if (first.isEmpty()) first = today;
  if (last.isEmpty()) last = first;
  if (first > last) first = last;
  return {first, last};
}

std::unique_ptr<Chronology> Chronology::open(datastore::Session& s, const ChequeKind& kind) {
  auto t = ChequeTables::open(s, kind, ChequeFileLayout::Chronology);
  if (!t) return nullptr;
  std::unique_ptr<Chronology> c(new Chronology(std::move(t)));
  auto& vars = s.rt.vars();
  // The list's named values are declared in the tables' scope so that publish can set them.
  // LSIDEPOSITO is set here, not declared.
  for (const char* name : {"CTITCHEQ", "CRANGOCH"}) vars.declarePrivate(name, Value(std::string()));
  for (const char* name : {"DFECINICH", "DFECFINCH"}) vars.declarePrivate(name, Value(Date()));
  for (const char* name : {"NNUMCHEQ", "NTOTCHEQ"}) vars.declarePrivate(name, Value(Number()));
  vars.set("LSIDEPOSITO", Value(false));
  c->recount();
  return c;
}

Chronology::~Chronology() = default;

Date Chronology::firstDate() {
  WorkArea& f = file();
  const std::uint32_t recno = f.recno();
  const bool atEnd = f.eof();
  Date d;
  // The VENCE of the first row visible under the current scope and order. The position is restored
  // afterwards.
  if (f.goTop() && !f.eof()) d = accounts::dateOf(f, "VENCE");
  restore(f, recno, atEnd);
  return d;
}

Date Chronology::lastDate() {
  WorkArea& f = file();
  const std::uint32_t recno = f.recno();
  const bool atEnd = f.eof();
  Date d;
  if (f.goBottom() && !f.eof()) d = accounts::dateOf(f, "VENCE");
  restore(f, recno, atEnd);
  return d;
}

void Chronology::recount() {
  WorkArea& f = file();
  const std::uint32_t recno = f.recno();
  const bool atEnd = f.eof();
  count_ = 0;
  total_ = Number();
  // Counts the rows and sums MONTO over those visible in the current scope only.
  for (tables::Status st = f.goTop(); st && !f.eof(); st = f.skip(1)) {
    ++count_;
    total_ = total_ + accounts::numberOf(f, "MONTO");
  }
  total_ = accounts::money(total_);
  // Back to the remembered row. If it was past the end, cannot be reached, or now lies outside the
  // scope, the list goes to its first row.
  if (atEnd || !f.goTo(recno) || f.eof()) f.goTop();
  // While a range is in force the label shows the range's dates; otherwise it shows the first and
  // last deposit dates visible. With no range and no rows, both dates are empty.
  label_ = hasRange() ? accounts::rangeLabel(rangeFirst_, rangeLast_) : accounts::rangeLabel(firstDate(), lastDate());
  if (!hasRange() && count_ == 0) label_ = accounts::rangeLabel(Date(), Date());
  publish();
}

void Chronology::setRangeScope() {
  WorkArea& f = file();
  // Without a range the scope is cleared and every row shows. Otherwise the scope bounds are the
  // dtos strings of the two dates.
  if (!hasRange()) {
    f.clearScope();
    return;
  }
  f.setScope(Value(rangeFirst_.dtos()), Value(rangeLast_.dtos()));
}

void Chronology::applyRange(Date first, Date last) {
  rangeFirst_ = first;
  rangeLast_ = last;
  setRangeScope();
  file().goTop();
  recount();
}

std::string Chronology::currentParty() {
  WorkArea& f = file();
  if (f.eof()) return {};
  const std::string code = accounts::textOf(f, "CODIGO");
  return datastore::trimRight(code) + " - " + tables_->partyName(code);
}

std::optional<std::vector<DepositCandidate>> Chronology::candidates(Date first, Date last) {
  datastore::Session& s = tables_->session();
  // Reversed dates are refused with a bell and a message before the file is touched.
  if (first > last) {
    ui::KBBELL(s.ui);
    s.ui.ask(kReversedDates, kReversedTitle, {"     &OK     "}, ui::Icon::Stop);
    return std::nullopt;
  }
  WorkArea& f = file();
  const std::uint32_t recno = f.recno();
  const bool atEnd = f.eof();
  std::vector<DepositCandidate> out;
  // The file is scoped to the dialog's dates only for this scan. setRangeScope below puts the
  // list's own range back before the position is restored.
  f.setScope(Value(first.dtos()), Value(last.dtos()));
  for (tables::Status st = f.goTop(); st && !f.eof(); st = f.skip(1)) {
    DepositCandidate c;
    c.vence = accounts::dateOf(f, "VENCE");
    c.number = accounts::textOf(f, "NUMERO");
    c.bank = accounts::textOf(f, "BANCO");
    c.reference = accounts::textOf(f, "NUM_CHE");
    c.balance = accounts::numberOf(f, "MONTO");
    c.code = accounts::textOf(f, "CODIGO");
    out.push_back(std::move(c));
  }
  setRangeScope();
  if (atEnd || !f.goTo(recno) || f.eof()) f.goTop();
  if (out.empty()) {
    ui::KBBELL(s.ui);
    s.ui.ask(kNoChequesInRange, "Atención.....", {"     &OK     "}, ui::Icon::Stop);
    return std::nullopt;
  }
  return out;
}

DepositOutcome Chronology::deposit(Date date, const std::vector<DepositCheque>& selection) {
  datastore::Session& s = tables_->session();
  DepositOutcome out = GENERADEP(s, kind(), date, selection);
  // When nothing was posted and nothing was found settled, the file and the list stay exactly as
  // they were.
  if (!out.posted && out.settled.empty()) return out;
  deposited_ = deposited_ || out.posted;
  ChequeFile& cf = tables_->file();
  // The scope is cleared so that removeCheque can reach cheques outside the list's range.
  // setRangeScope restores the range afterwards.
  cf.area().clearScope();
  // Deposited and settled cheques both leave the file. A failed removal is only logged, and the
  // rest are still removed.
  for (const auto* list : {&out.deposited, &out.settled})
    for (const DepositCheque& c : *list) {
      tables::Status st = cf.removeCheque(c.code, c.number);
      if (!st) s.log.error("archivo de cheques", st.toString());
    }
  cf.area().commit();
  setRangeScope();
  file().goTop();
  recount();
  return out;
}

void Chronology::publish() {
  auto& vars = tables_->session().rt.vars();
  vars.set("CTITCHEQ", Value(kind().chronologyTitle));
  vars.set("CRANGOCH", Value(label_));
  vars.set("DFECINICH", Value(rangeFirst_));
  vars.set("DFECFINCH", Value(rangeLast_));
  vars.set("NNUMCHEQ", Value(static_cast<std::int64_t>(count_)));
  vars.set("NTOTCHEQ", Value(total_));
}

bool Chronology::print() {
  datastore::Session& s = tables_->session();
  WorkArea& f = file();
  const std::uint32_t recno = f.recno();
  const bool atEnd = f.eof();
  // The named values are refreshed first, so the print action sees the current title, range, count
  // and total.
  publish();
  bool ran = false;
  {
    datastore::AreaKeeper keep(s.ws);
    s.ws.select(f.number());
    f.goTop();
    ran = accounts::runPrintAction(s, "24001");
  }
  // After the action, the range scope and the remembered row are set again, whatever state the
  // file was left in.
  setRangeScope();
  if (atEnd || !f.goTo(recno) || f.eof()) f.goTop();
  return ran;
}

}  // namespace orv::cheques
