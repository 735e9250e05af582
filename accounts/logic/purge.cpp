// DELPAGADOS: deleting the documents a counterparty has fully paid.
#include "accounts/logic/purge.h"

#include <map>
#include <vector>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::accounts {

using expr::Number;

namespace {

// Deletes the fully paid documents of one counterparty. documentsOf groups the code's movements,
// in index order, into runs of equal NUMERO, each with its sum and record numbers.
// purgePaidDocuments holds the accumulator row's lock while it queues the removal of every
// movement of each zero-sum document into one Posting, which runs only when something was queued.
// DELPAGADOS asks twice before that.
bool confirmed(datastore::Session& s, const char* question) {
  ui::KBBELL(s.ui);
  // ask returns the index of the chosen button, and 1 is "Si"; any other answer declines.
  return s.ui.ask(question, "Atención.....", {"  &No  ", "  &Si  "}, ui::Icon::Question) == 1;
}

struct Document {
  std::string numero;
  Number sum;
  std::vector<std::uint32_t> records;
};

// A document ends where NUMERO changes, so a NUMERO that appears in two separate runs gives two
// documents. A failed or missed seek gives an empty list, and a failed skip ends the list early.
std::vector<Document> documentsOf(tables::WorkArea& movi, const std::string& key) {
  std::vector<Document> docs;
  auto hit = movi.seek(expr::Value(key));
  if (!hit || !*hit) return docs;
  while (!movi.eof() && textOf(movi, "CODIGO") == key) {
    const std::string numero = textOf(movi, "NUMERO");
    if (docs.empty() || docs.back().numero != numero) docs.push_back({numero, Number(), {}});
    docs.back().sum = docs.back().sum + numberOf(movi, "MONTO");
    docs.back().records.push_back(movi.recno());
    if (!movi.skip(1)) break;
  }
  return docs;
}

}  // namespace

int purgePaidDocuments(datastore::Session& s, const AccountKind& kind, const std::string& code) {
  AccountTables t(s, kind);
  if (!t.isOpen()) return -1;
  const std::string key = codeKey(code);
  const std::uint32_t acc = t.findAccumulator(key);
  // A counterparty without an accumulator row is purged without a lock; a lock that cannot be had
  // returns -1 before anything is queued.
  if (acc && !waitRecordLock(s, t.accumulators(), acc)) return -1;
  datastore::Posting p(s, "Eliminación de documentos pagados");
  int purged = 0;
  for (const Document& d : documentsOf(t.movements(), key)) {
    if (!money(d.sum).isZero()) continue;
    // Re-seeks CODIGO + NUMERO to confirm that the index finds the document; if it does not, the
    // document is reported and skipped, and the others are still purged.
    auto again = t.movements().seek(expr::Value(key + d.numero));
    if (!again || !*again) {
      reportInconsistent(s);
      continue;
    }
    for (std::uint32_t recno : d.records) p.remove(t.movementAlias(), recno);
    ++purged;
  }
  tables::Status st = purged ? p.run() : tables::Status::ok();
  // Unlocking happens whether the posting succeeded or failed.
  t.accumulators().unlockAll();
  if (!st) {
    s.ui.message("No se pudieron eliminar los documentos pagados;" + st.toString(), "Error.....", ui::Icon::Stop);
    return -1;
  }
  return purged;
}

int DELPAGADOS(datastore::Session& s, const AccountKind& kind, const std::string& code) {
  if (!confirmed(s, kPurgeQuestion1)) return -1;
  if (!confirmed(s, kPurgeQuestion2)) return -1;
  return purgePaidDocuments(s, kind, code);
}

}  // namespace orv::accounts
