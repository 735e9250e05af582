// The payment selection file of the counterparty form: OrvBufPg.dbf in the
// workstation's folder of the company (G_CAMINO + USERTERMIN), erased and
// created afresh and opened exclusively when a form opens, closed when it
// closes. One row per open document chosen for the receipt or payment
// being prepared: DOCUM (TIP + " " + NUMERO), VLR_FAC (document value),
// PAGO (the amount to pay now), EMISION, NUM_CHE.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounts/logic/open_documents.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

struct PaymentRow {
  std::string docum;
  expr::Number vlrFac;
  expr::Number pago;
  expr::Date emision;
  std::string numChe;
};

class PaymentSelection {
 public:
  // Creates and opens the file; the failure is returned (not shown).
  static tables::Result<std::unique_ptr<PaymentSelection>> create(datastore::Session& s);
  ~PaymentSelection();
  PaymentSelection(const PaymentSelection&) = delete;
  PaymentSelection& operator=(const PaymentSelection&) = delete;

  tables::WorkArea& area() { return area_; }
  std::vector<PaymentRow> rows();
  bool empty();
  bool contains(const std::string& docum);

  // ACTBUFFPAG: adds a document (the whole balance as the amount, `date` as
  // EMISION) unless its label is already there. True when added.
  tables::Result<bool> add(const OpenDocument& doc, expr::Date date);
  // DELREGPAGO: removes row `index` (0-based, file order) and compacts.
  tables::Status remove(int index);
  // The same for the row with record number `recno`.
  tables::Status removeRecord(std::uint32_t recno);
  // The amount of row `index`; zero is refused (Invalid).
  tables::Status setAmount(int index, const expr::Number& amount);
  // The same for the row with record number `recno`.
  tables::Status setAmountOfRecord(std::uint32_t recno, const expr::Number& amount);
  // Empties the file.
  tables::Status clear();

  expr::Number valuesTotal();
  expr::Number amountsTotal();

 private:
  PaymentSelection(datastore::Session& s, tables::WorkArea& area) : s_(s), area_(area) {}
  tables::Status goToRow(int index);

  datastore::Session& s_;
  tables::WorkArea& area_;
};

// The path text of the file: G_CAMINO + USERTERMIN + "OrvBufPg.dbf".
std::string paymentSelectionPath(datastore::Session& s);

}  // namespace orv::accounts
