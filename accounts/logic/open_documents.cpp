// SUMMOVI: open documents and totals from the movements shown.
#include "accounts/logic/open_documents.h"

#include "datastore/logic/text_util.h"

namespace orv::accounts {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Number;

namespace {

// One document's consecutive rows: its first row, its first originating row, its last row and the
// sum of their amounts.
struct DocumentRun {
  const Movement* first = nullptr;
  const Movement* origin = nullptr;
  const Movement* last = nullptr;
  Number sum;
};

OpenDocument entryOf(const DocumentRun& run, const Number& cumulative) {
  // Dates and value come from the originating row, or the first row when none originates; type,
  // number and check come from the last row.
  const Movement& source = run.origin ? *run.origin : *run.first;
  OpenDocument d;
  d.tip = run.last->tip;
  d.numero = run.last->numero;
  d.label = d.tip + " " + d.numero;
  // Trimmed type and number joined: "FC " and "00001234" give "FC00001234".
  d.key = trimRight(d.tip) + trimRight(d.numero);
  d.emision = source.emision;
  d.vence = source.vence;
  d.value = money(source.monto);
  d.balance = money(run.sum);
  d.cumulative = money(cumulative);
  d.numChe = run.last->numChe;
  return d;
}

}  // namespace

bool isOriginating(const AccountKind& kind, const Movement& m) {
  const std::string tip = trimRight(m.tip);
  // ND and NC always originate; CH and the kind's invoice type only when COMPROBA equals
  // TIP+NUMERO, trailing blanks aside; every other type never does.
  if (tip == "ND" || tip == "NC") return true;
  if (tip != "CH" && tip != kind.invoiceType) return false;
  return trimRight(m.comproba) == trimRight(m.tip + m.numero);
}

AccountSummary SUMMOVI(const AccountKind& kind, const std::vector<Movement>& shown) {
  AccountSummary out;
  Number cumulative;
  DocumentRun run;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Movement& m = shown[i];
    ++out.movements;
    // A zero amount counts as a movement but neither as a debit nor as a credit.
    if (m.monto.sign() > 0) out.debits = out.debits + m.monto;
    if (m.monto.sign() < 0) out.credits = out.credits + m.monto;
    out.lastBalance = m.sldAcum;
    if (!run.first) run.first = &m;
    run.last = &m;
    run.sum = run.sum + m.monto;
    if (!run.origin && isOriginating(kind, m)) run.origin = &m;
    // A run ends at the last row or where the next row's NUMERO or CODIGO differs, so a document's
    // rows must be adjacent in the order shown.
    const bool ends = i + 1 == shown.size() || shown[i + 1].numero != m.numero || shown[i + 1].codigo != m.codigo;
    if (!ends) continue;
    cumulative = cumulative + run.sum;
    // Documents whose rounded sum is zero are closed and left out, although their sum still goes
    // into the running cumulative.
    if (!money(run.sum).isZero()) {
      out.open.push_back(entryOf(run, cumulative));
      // valuesTotal adds the original value of open documents only.
      out.valuesTotal = out.valuesTotal + out.open.back().value;
    }
    run = DocumentRun();
  }
  out.debits = money(out.debits);
  out.credits = money(out.credits);
  out.lastBalance = money(out.lastBalance);
  out.valuesTotal = money(out.valuesTotal);
  return out;
}

const OpenDocument* findOpenDocument(const AccountSummary& summary, std::string_view code) {
  // Spaces removed and upper-cased, so "fc 00001234" finds key "FC00001234"; an empty code finds
  // nothing.
  auto compact = [](std::string_view text) {
    std::string out;
    for (char c : text)
      if (c != ' ') out += c;
    return datastore::upperAscii(out);
  };
  const std::string wanted = compact(code);
  if (wanted.empty()) return nullptr;
  for (const OpenDocument& d : summary.open)
    if (compact(d.key) == wanted) return &d;
  return nullptr;
}

}  // namespace orv::accounts
