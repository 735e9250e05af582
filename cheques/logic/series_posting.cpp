// GRABACHEQ, SUMACOMBOBX, ACTSLDCH.
#include "cheques/logic/series_posting.h"

#include <chrono>
#include <ctime>

#include "accounts/logic/account_posting.h"
#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/open_documents.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/picture.h"
#include "expr/utf8.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::cheques {

using accounts::codeKey;
using accounts::money;
using accounts::numberKey;
using datastore::trimBoth;
using datastore::trimRight;
using expr::Number;
using expr::Value;

std::string appliesToText(const std::string& tip, const std::string& numero, const Number& balance) {
  return tip + " " + numero + "  $  " + trimBoth(expr::transform(Value(money(balance)), "999,999,999,999.99"));
}

std::vector<AppliesToEntry> SUMACOMBOBX(datastore::Session& s, const ChequeKind& kind, const std::string& code) {
  std::vector<AppliesToEntry> out;
  if (trimBoth(code).empty()) return out;
  accounts::AccountTables t(s, kind.account());
  if (!t.isOpen()) return out;
  tables::WorkArea& movi = t.movements();
  movi.setScope(Value(codeKey(code)), Value(codeKey(code)));
  const accounts::AccountSummary sum = accounts::SUMMOVI(kind.account(), accounts::readShownMovements(movi));
  for (const accounts::OpenDocument& d : sum.open) out.push_back({appliesToText(d.tip, d.numero, d.balance), d.key});
  return out;
}

std::optional<std::string> registeredName(datastore::Session& s, const ChequeKind& kind, const std::string& code) {
  if (trimBoth(code).empty()) return std::nullopt;
  datastore::AreaKeeper keep(s.ws);
  const std::string alias = datastore::GETNEWALIAS(s, "ClCh");
  auto area = datastore::openTable(
      s, {alias, accounts::pathVariable(s, "ORVCLNT"), false, {accounts::pathVariable(s, "ORVCLNTX")}, false});
  if (!area) return std::nullopt;
  datastore::AreaCloser close(s.ws, (*area)->number());
  tables::WorkArea& a = **area;
  if (!a.setOrder("DepCodi")) return std::nullopt;
  const std::string key = datastore::padRight(kind.account().dpto, 4) + codeKey(expr::utf8::toUpper(trimBoth(code)));
  auto hit = a.seek(Value(key));
  if (!hit || !*hit) return std::nullopt;
  return trimRight(accounts::textOf(a, "EMPRESA"));
}

namespace {

// The movements of document `number` of `code`: their sum and the type of
// the last one; `found` false when the account has no such document.
struct DocumentRun {
  bool found = false;
  std::string tip;
  std::string numero;
  Number sum;
};

DocumentRun documentAt(tables::WorkArea& movi, const std::string& code, const std::string& number) {
  DocumentRun run;
  const std::string key = codeKey(code) + numberKey(number);
  auto hit = movi.seek(Value(key));
  if (!hit || !*hit) return run;
  run.found = true;
  while (!movi.eof() && accounts::textOf(movi, "CODIGO") + accounts::textOf(movi, "NUMERO") == key) {
    run.tip = accounts::textOf(movi, "TIP");
    run.numero = accounts::textOf(movi, "NUMERO");
    run.sum = run.sum + accounts::numberOf(movi, "MONTO");
    if (!movi.skip(1)) break;
  }
  run.sum = money(run.sum);
  return run;
}

std::string compactUpper(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return datastore::upperAscii(out);
}

std::string clockText(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H%M%S", &tm);
  return buf;
}

void refuse(datastore::Session& s, const std::string& text) {
  ui::KBBELL(s.ui);
  s.ui.ask(text, kIncorrectTitle, {"     &OK     "}, ui::Icon::Stop);
}

enum class Posted { No, Yes, MissingAccumulator };

// The posting itself; its accumulator lock is released when it returns.
Posted postSeries(datastore::Session& s, const ChequeKind& kind, const std::string& code, const SeriesEntry& entry) {
  datastore::Posting p(s, kind.postingName);
  accounts::AccountPosting posting(s, p, kind.account());
  tables::WorkArea* movi = posting.movements();
  if (!movi) return Posted::No;
  // From here on no other posting of this counterparty can run until this one has.
  posting.hold(code);
  for (const SeriesRow& r : entry.rows) {
    if (!documentAt(*movi, code, r.number).found) continue;
    refuse(s, "El cheque número " + trimBoth(r.number) + " ya existe en la cuenta de " + code +
                  ": un número repetido se uniría a ese documento.;;Por favor verifique los datos y vuelva a intentar.");
    return Posted::No;
  }
  const Number total = money(entry.total);
  const std::string applied = compactUpper(entry.appliesTo);
  const DocumentRun doc = documentAt(*movi, code, std::string(expr::utf8::sub(applied, 2, 8)));
  if (doc.found && !doc.sum.isZero() && compactUpper(doc.tip + doc.numero) == applied) {
    const std::string stamp = "NCCH" + clockText(s.now());
    posting.add({code, doc.tip, doc.numero, entry.date, entry.date, total.negate(), kConversionDetail, stamp, stamp, ""});
  }
  for (const SeriesRow& r : entry.rows)
    posting.add({code, "CH", chequeNumber(r.number), entry.date, r.deposit, money(r.value), entry.detail,
                 "CH" + trimBoth(r.number), "CH" + trimBoth(r.label), datastore::upperAscii(r.bank)});
  tables::Status st = p.run([&] { posting.apply(); });
  if (!st) {
    s.ui.message("No se pudo registrar la serie de cheques;" + st.toString(), "Error.....", ui::Icon::Stop);
    return Posted::No;
  }
  return posting.reportMissing() > 0 ? Posted::MissingAccumulator : Posted::Yes;
}

}  // namespace

bool GRABACHEQ(datastore::Session& s, const ChequeKind& kind, const SeriesEntry& entry) {
  if (!validateSeries(s.ui, entry)) return false;
  const std::string code = expr::utf8::toUpper(trimBoth(entry.code));
  if (!registeredName(s, kind, code)) {
    refuse(s, std::string("El ") + kind.partyWord + " " + code + " no está registrado.;;" +
                  "Por favor verifique los datos y vuelva a intentar.");
    return false;
  }
  const Posted posted = postSeries(s, kind, code, entry);
  if (posted == Posted::No) return false;
  ACTSLDCH(s, kind.account(), code, posted == Posted::Yes);
  return true;
}

bool ACTSLDCH(datastore::Session& s, const accounts::AccountKind& account, const std::string& code, bool tell) {
  accounts::AccountTables t(s, account, !tell);
  if (!t.isOpen()) return false;
  accounts::RecalcOutcome r = accounts::recalculateCode(s, t, code);
  if (r.status) r.status = t.movements().commit();
  if (r.status) r.status = t.accumulators().commit();
  if (!r.status) {
    s.log.error("recálculo de saldos", r.status.toString());
    if (tell) s.ui.message("No se pudo completar el recálculo de saldos;" + r.status.toString(), "Error.....",
                           ui::Icon::Stop);
    return false;
  }
  if (tell)
    for (std::size_t i = 0; i < r.missingAccumulators.size(); ++i) accounts::reportInconsistent(s);
  return true;
}

}  // namespace orv::cheques
