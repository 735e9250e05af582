// EDITAFAC's logic: a posted sales invoice loaded back into the invoice
// values and the line buffer, corrected with the sales invoice's own rules
// (SalesInvoice: the same fields, lines and totals), and registered again
// under its number by GRABAVTAMOD.
//
//   auto edit = SalesEdit::open(s, headerRecno, true);   // the record of OrvTrVts to correct
//   if (!edit) return;                                    // told
//   edit->invoice().entry() ...                           // lines as on the sales screen
//   EditOutcome r = edit->GRABAVTAMOD();                  // one posting
//   query.standOn(r.headerRecno);                         // the new header
//
// Loading: one buffer line per inventory transaction of the invoice (its
// stored type, number and client); the unit price rebuilt from the stored
// net total: round((PRECI_TOT / CANTIDAD) / ((1 - DSCTO/100) × (1 -
// DSCTITEM/100)), 2), the line total round(price × quantity × (1 -
// DSCTITEM/100), 2), except that a line whose rebuilt total would not give
// back the stored net total keeps a total that does, so an unchanged
// invoice registers exactly as it stands. The header values come from the
// record (MTIPO "Crédito" for "FC", "Contado" otherwise, MTIPOORIG the type
// as stored, the annul mark ticked for "AN").
//
// GRABAVTAMOD is ONE posting of the journal (BORRABASES is its first half):
// - the old header's record lock, then the check that it is still the
//   invoice loaded (another workstation may have registered a correction
//   first: then the message and nothing is written);
// - the old transactions (type, number and client as stored) taken back
//   with their effect on the stock rows, and the new lines posted as the
//   sales invoice posts them (costs at the average after the take-back);
// - on a stored credit invoice its own receivable movement (type "FC",
//   voucher "FC" + number) taken back from the client's DEBITO and running
//   balances; on a credit correction the new movement added;
// - the old header deleted and the corrected one appended under the same
//   number, keeping its origin ("POS" sales keep it and their payment rows);
//   an annulled correction is an "AN" header and nothing else.
// A stop part way is completed by the journal: the books hold the old
// invoice or the corrected one, never a part. Nothing is printed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sales/logic/sales_invoice.h"

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

inline constexpr const char* kHeaderReplaced =
    " ya fue modificada en otra estación de trabajo: no se registró ningún cambio.";
inline constexpr const char* kDataInconsistent = "Inconsistecia en los datos";

struct EditOutcome {
  bool posted = false;
  bool completesLater = false;  // left to the journal's recovery
  bool replaced = false;        // another workstation corrected it first: nothing written
  std::uint32_t headerRecno = 0;  // the corrected header (0 when not posted or completing later)
  std::string numero;
  std::string tipo;
};

class SalesEdit {
 public:
  // EDITAFAC's opening over record `headerRecno` of the sales headers.
  // nullptr after a message when it cannot (the record is gone, deleted).
  static std::unique_ptr<SalesEdit> open(datastore::Session& s, std::uint32_t headerRecno, bool privateValues);
  ~SalesEdit();
  SalesEdit(const SalesEdit&) = delete;
  SalesEdit& operator=(const SalesEdit&) = delete;

  SalesInvoice& invoice() { return *invoice_; }
  const std::string& number() const { return number_; }
  const std::string& storedType() const { return storedType_; }
  const std::string& storedClient() const { return storedClient_; }
  const std::string& origin() const { return origin_; }
  std::uint32_t headerRecno() const { return headerRecno_; }

  // The warehouse of a line: "1" to "4" ("Bodega debe ser 1,2,3 ó 4").
  bool warehouseLeft();
  // The client left: as on the sales screen; a point-of-sale sale's
  // cashier (not a client) is shown from the whole register.
  bool clientLeft();
  // The correction registered (see above); the buffer made afresh after it.
  EditOutcome GRABAVTAMOD();

 private:
  SalesEdit(datastore::Session& s) : s_(s) {}
  bool load(std::uint32_t headerRecno);
  bool loadLines();
  bool showParty(const std::string& code);

  datastore::Session& s_;
  std::unique_ptr<SalesInvoice> invoice_;
  bool privateValues_ = false;
  std::uint32_t headerRecno_ = 0;
  std::string number_, storedType_, storedClient_, origin_;
};

// The edit registered for scripts (ABREVTAMOD opens one; the line routines
// of the sales invoice act on it while it is open).
void setScriptEdit(datastore::Session& s, std::unique_ptr<SalesEdit> edit);
SalesEdit* scriptEdit(datastore::Session& s);

// The unit price and line total of a stored sale line (see above):
// `netTotal` the transaction's PRECI_TOT, `headerDiscount` the header's
// DSCTO, `lineNetDiscount` the transaction's DSCTO.
struct RebuiltLine {
  expr::Number unitPrice;
  expr::Number lineTotal;
};
RebuiltLine rebuildLine(const expr::Number& netTotal, const expr::Number& quantity,
                        const expr::Number& lineNetDiscount, const expr::Number& itemDiscount,
                        const expr::Number& headerDiscount);

}  // namespace orv::sales
