// The account side of a posting: journal appends, accumulator locks,
// running balances and accumulator updates.
#include "accounts/logic/account_posting.h"

#include <stdexcept>

#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "accounts/logic/recalculation.h"
#include "accounts/logic/running_balance.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::accounts {

using datastore::kDerived;
using datastore::PostValue;
using expr::Number;
using expr::Value;
using tables::Status;

namespace {

void check(const Status& st) {
  if (!st) throw std::runtime_error(st.toString());
}

// SLD_ACUM of the code's last movement in "CodiNum" order, 0 when none.
Number lastBalance(tables::WorkArea& movi, const std::string& key) {
  auto hit = movi.seek(Value(key), false, true);
  if (!hit || !*hit) return Number();
  return numberOf(movi, "SLD_ACUM");
}

}  // namespace

AccountPosting::AccountPosting(datastore::Session& s, datastore::Posting& p, const AccountKind& kind)
    : s_(s), p_(p), tables_(s, kind) {}

AccountPosting::~AccountPosting() {
  if (!tables_.isOpen()) return;
  tables_.accumulators().unlockAll();
}

AccountPosting::CodeState& AccountPosting::stateOf(const std::string& code) {
  const std::string key = codeKey(code);
  for (CodeState& c : codes_)
    if (c.code == key) return c;
  CodeState c;
  c.code = key;
  if (tables_.isOpen()) {
    c.accumulator = tables_.findAccumulator(key);
    if (c.accumulator && !waitRecordLock(s_, tables_.accumulators(), c.accumulator)) c.accumulator = 0;
    c.balance = lastBalance(tables_.movements(), key);
  }
  codes_.push_back(std::move(c));
  return codes_.back();
}

void AccountPosting::hold(const std::string& code) { stateOf(code); }

void AccountPosting::add(const NewMovement& m) {
  CodeState& c = stateOf(m.codigo);
  const std::string number = numberKey(m.numero);
  if (c.lowestNumber.empty() || number < c.lowestNumber) c.lowestNumber = number;
  const Number monto = money(m.monto);
  c.balance = money(c.balance + monto);
  const DebitCredit share = accumulatorShare(kind(), monto);
  c.sums.debit = c.sums.debit + share.debit;
  c.sums.credit = c.sums.credit + share.credit;
  const std::string alias = tables_.isOpen() ? tables_.movementAlias() : std::string("(") + kind().movementVar + ")";
  p_.append(alias, {{"CODIGO", Value(c.code)},
                    {"TIP", Value(m.tip)},
                    {"NUMERO", Value(number)},
                    {"EMISION", Value(m.emision)},
                    {"VENCE", Value(m.vence)},
                    {"MONTO", Value(monto)},
                    {"DETALLE", Value(m.detalle)},
                    {"COMPROBA", Value(m.comproba)},
                    {"NUM_CHE", Value(m.numChe)},
                    {"BANCO", Value(m.banco)},
                    PostValue("SLD_ACUM", Value(c.balance), kDerived)});
  p_.touch(kind().rebuildKind, datastore::trimRight(c.code));
}

bool AccountPosting::takeBack(std::uint32_t recno) {
  if (!tables_.isOpen()) return false;
  tables::WorkArea& movi = tables_.movements();
  if (!movi.goTo(recno) || movi.eof() || movi.deleted()) return false;
  const std::string code = textOf(movi, "CODIGO");
  const std::string number = numberKey(textOf(movi, "NUMERO"));
  const Number monto = money(numberOf(movi, "MONTO"));
  CodeState& c = stateOf(code);
  if (c.lowestNumber.empty() || number < c.lowestNumber) c.lowestNumber = number;
  c.balance = money(c.balance - monto);
  const DebitCredit share = accumulatorShare(kind(), monto);
  c.sums.debit = c.sums.debit - share.debit;
  c.sums.credit = c.sums.credit - share.credit;
  p_.remove(tables_.movementAlias(), recno);
  p_.touch(kind().rebuildKind, datastore::trimRight(c.code));
  return true;
}

void AccountPosting::apply() {
  tables::WorkArea& movi = tables_.movements();
  tables::WorkArea& acum = tables_.accumulators();
  for (const CodeState& c : codes_) {
    check(rewriteRunningBalances(s_, movi, c.code, c.lowestNumber));
    if (!c.accumulator) {
      missing_.push_back(c.code);
      continue;
    }
    check(acum.goTo(c.accumulator));
    const Number debit = money(numberOf(acum, "DEBITO") + c.sums.debit);
    const Number credit = money(numberOf(acum, "CREDITO") + c.sums.credit);
    check(acum.put("DEBITO", Value(debit)));
    check(acum.put("CREDITO", Value(credit)));
    check(acum.put("SALDO", Value(money(debit - credit))));
    check(acum.flush());
  }
}

int AccountPosting::reportMissing() {
  if (reported_) return 0;
  reported_ = true;
  for (std::size_t i = 0; i < missing_.size(); ++i) reportInconsistent(s_);
  return static_cast<int>(missing_.size());
}

}  // namespace orv::accounts
