// ACTUSLDCLI, ACTUSALDOS, RECALSALDO and the journal's account rebuild.
#include "accounts/logic/recalculation.h"

#include <set>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "accounts/logic/running_balance.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::accounts {

using expr::Number;
using tables::Status;
using tables::WorkArea;

namespace {

// Recomputes each counterparty's running balances and accumulator totals from its movements.
// walkCode goes through one code's movements in index order, rewrites SLD_ACUM only where it
// differs, and sums each MONTO's debit and credit shares. recalculateCode wraps that walk in the
// accumulator row's lock and stores the totals. recalculateAll moves from code to code by letting
// each walk leave the area on the next code, then zeroes accumulator rows that have no movements
// and commits both tables.
constexpr long kMeterEvery = 64;

// A null step counts nothing; the meter is updated only at steps 64, 128 and so on, so callers set
// the final value themselves.
void advance(ui::Progress* meter, long* step) {
  if (!step) return;
  ++*step;
  if (meter && *step % kMeterEvery == 0) meter->setValue(*step);
}

// Stores the three totals into a locked accumulator row.
Status storeTotals(WorkArea& acum, std::uint32_t recno, const Number& debit, const Number& credit) {
  ORV_RETURN_IF_ERROR(acum.goTo(recno));
  ORV_RETURN_IF_ERROR(acum.put("DEBITO", expr::Value(money(debit))));
  ORV_RETURN_IF_ERROR(acum.put("CREDITO", expr::Value(money(credit))));
  // SALDO is derived from the two stored totals: a debit of 300 and a credit of 120 store 180.
  ORV_RETURN_IF_ERROR(acum.put("SALDO", expr::Value(money(debit - credit))));
  return acum.flush();
}

Status walkCode(datastore::Session& s, AccountTables& t, const std::string& key, DebitCredit& sums, long& walked,
                ui::Progress* meter, long* step) {
  WorkArea& movi = t.movements();
  // Only a failed seek returns an error. After a seek without a match the CODIGO test fails, and
  // the code walks no movements.
  auto hit = movi.seek(expr::Value(key));
  if (!hit) return hit.status();
  Number balance;
  while (!movi.eof() && textOf(movi, "CODIGO") == key) {
    const Number monto = numberOf(movi, "MONTO");
    // Rounded at each step, so each SLD_ACUM is the rounded sum up to and including that movement:
    // MONTO 100, -30.5 and -69.5 give 100, 69.5 and 0.
    balance = money(balance + monto);
    const DebitCredit share = accumulatorShare(t.kind(), monto);
    sums.debit = sums.debit + share.debit;
    sums.credit = sums.credit + share.credit;
    // Only differing rows are written, so recalculating correct data writes nothing to the
    // movements.
    if (!(numberOf(movi, "SLD_ACUM") == balance))
      ORV_RETURN_IF_ERROR(putLocked(s, movi, movi.recno(), "SLD_ACUM", expr::Value(balance)));
    ++walked;
    advance(meter, step);
    ORV_RETURN_IF_ERROR(movi.skip(1));
  }
  return Status::ok();
}

}  // namespace

void reportInconsistent(datastore::Session& s) { s.ui.message(kInconsistent, "Atención.....", ui::Icon::Stop); }

RecalcOutcome recalculateCode(datastore::Session& s, AccountTables& t, const std::string& code, ui::Progress* meter,
                              long* step) {
  RecalcOutcome out;
  const std::string key = codeKey(code);
  WorkArea& acum = t.accumulators();
  const std::uint32_t accRecno = t.findAccumulator(key);
  // Without an accumulator row the walk still fixes SLD_ACUM but stores no totals, and the code is
  // listed as missing if it has movements.
  if (accRecno && !waitRecordLock(s, acum, accRecno)) {
    out.status = Status::ioError(std::string(acum.alias()) + ": no se pudo bloquear " + key);
    return out;
  }
  DebitCredit sums;
  long walked = 0;
  out.status = walkCode(s, t, key, sums, walked, meter, step);
  if (out.status && accRecno) out.status = storeTotals(acum, accRecno, sums.debit, sums.credit);
  // The lock is released even when the walk or the store failed; the unlock's own failure is kept
  // only when nothing failed before it.
  if (accRecno) {
    Status un = acum.unlockRecord(accRecno);
    if (out.status) out.status = un;
  }
  if (!accRecno && walked > 0) out.missingAccumulators.push_back(key);
  return out;
}

Status rebuildAccount(datastore::Session& s, const AccountKind& kind, const std::string& code) {
  AccountTables t(s, kind, true);
  if (!t.isOpen()) return t.status();
  RecalcOutcome r = recalculateCode(s, t, code);
  ORV_RETURN_IF_ERROR(r.status);
  ORV_RETURN_IF_ERROR(t.movements().commit());
  return t.accumulators().commit();
}

RecalcOutcome recalculateAll(datastore::Session& s, const AccountKind& kind, ui::Progress* meter) {
  RecalcOutcome out;
  AccountTables t(s, kind);
  if (!t.isOpen()) {
    // Tables that did not open but report an Ok status still produce an error.
    out.status = t.status().isOk() ? Status::ioError("tablas no abiertas") : t.status();
    return out;
  }
  WorkArea& movi = t.movements();
  WorkArea& acum = t.accumulators();
  long step = 0;
  if (meter) {
    auto nm = movi.recCount();
    auto na = acum.recCount();
    // The total counts movements plus accumulator rows, one advance for each in the two loops
    // below; a count that cannot be read counts as zero.
    meter->setTotal(static_cast<long>((nm ? *nm : 0) + (na ? *na : 0)));
  }
  std::set<std::string> seen;
  out.status = movi.goTop();
  // No skip here: recalculateCode leaves the area on the first movement after the code, which is
  // the next code's first movement.
  while (out.status && !movi.eof()) {
    const std::string key = textOf(movi, "CODIGO");
    seen.insert(key);
    RecalcOutcome one = recalculateCode(s, t, key, meter, &step);
    out.status = one.status;
    out.missingAccumulators.insert(out.missingAccumulators.end(), one.missingAccumulators.begin(),
                                   one.missingAccumulators.end());
    // If the area is still on the same code after its walk, the outer loop would repeat that code
    // forever; this means the seek missed a code that was read from the table.
    if (out.status && !movi.eof() && textOf(movi, "CODIGO") == key)
      out.status = Status::corruption(std::string(movi.alias()) + ": el índice CodiNum no encuentra " + key);
  }
  if (out.status) out.status = acum.goTop();
  while (out.status && !acum.eof()) {
    const std::uint32_t recno = acum.recno();
    // Codes that were already walked are skipped; only rows whose code has no movements are set to
    // zero.
    if (!seen.count(textOf(acum, "CODIGO"))) {
      if (!waitRecordLock(s, acum, recno)) {
        out.status = Status::ioError(std::string(acum.alias()) + ": no se pudo bloquear el registro");
        break;
      }
      out.status = storeTotals(acum, recno, Number(), Number());
      if (out.status) out.status = acum.unlockRecord(recno);
      // Returns to the row before skipping to the next one.
      if (out.status) out.status = acum.goTo(recno);
    }
    advance(meter, &step);
    if (out.status) out.status = acum.skip(1);
  }
  if (out.status) out.status = movi.commit();
  if (out.status) out.status = acum.commit();
  if (meter) meter->setValue(step);
  return out;
}

namespace {

bool finishRecalc(datastore::Session& s, const RecalcOutcome& r) {
  if (!r.status) {
    s.log.error("recálculo de saldos", r.status.toString());
    s.ui.message("No se pudo completar el recálculo de saldos;" + r.status.toString(), "Error.....",
                 ui::Icon::Stop);
    return false;
  }
  // One message per missing code: three codes without rows show three messages, and the result is
  // still true.
  for (std::size_t i = 0; i < r.missingAccumulators.size(); ++i) reportInconsistent(s);
  return true;
}

std::string windowTitle(const AccountKind& kind) { return std::string("Procesando datos ") + kind.recalcLabel; }

constexpr const char* kWaitText = "Procesando información. Por favor espere";

}  // namespace

bool ACTUSLDCLI(datastore::Session& s, const AccountKind& kind, const std::string& code) {
  RecalcOutcome r;
  s.ui.runWithProgress(kWaitText, windowTitle(kind), [&](ui::Progress& meter) {
    AccountTables t(s, kind);
    if (!t.isOpen()) {
      r.status = t.status().isOk() ? Status::ioError("tablas no abiertas") : t.status();
      return;
    }
    WorkArea& movi = t.movements();
    long total = 0;
    // The total counts only this code's movements, inside a temporary scope; if the scope cannot
    // be set, the total stays 0.
    if (movi.setScope(expr::Value(codeKey(code)), expr::Value(codeKey(code)))) {
      auto n = movi.countVisible();
      total = n ? static_cast<long>(*n) : 0;
      movi.clearScope();
    }
    meter.setTotal(total);
    long step = 0;
    r = recalculateCode(s, t, code, &meter, &step);
    if (r.status) r.status = movi.commit();
    if (r.status) r.status = t.accumulators().commit();
    // The bar is set to full at the end, whatever the outcome.
    meter.setValue(total);
  });
  return finishRecalc(s, r);
}

bool ACTUSALDOS(datastore::Session& s, const AccountKind& kind) {
  RecalcOutcome r;
  s.ui.runWithProgress(kWaitText, windowTitle(kind),
                       [&](ui::Progress& meter) { r = recalculateAll(s, kind, &meter); });
  return finishRecalc(s, r);
}

bool RECALSALDO(datastore::Session& s) {
  // Both kinds always run: suppliers are recalculated even when the clients' recalculation fails.
  const bool clients = ACTUSALDOS(s, clientAccounts());
  const bool suppliers = ACTUSALDOS(s, supplierAccounts());
  return clients && suppliers;
}

}  // namespace orv::accounts
