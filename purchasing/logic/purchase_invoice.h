// The purchase invoice being entered (COMPRAS001 and its routines by name):
// the tables it works on, the header and line values, the purchase rules of
// the line-editing protocol (inventory/logic/line_entry.h), the totals, the
// posting GRABACMP and the reset INICICMP. The screen (purchasing/screens)
// shows these values; a script fills the same values and calls the same
// routines (purchase_functions.h).
//
//   auto inv = PurchaseInvoice::open(s, true);  // buffer reset, tables, values
//   if (!inv) return;                            // told the user
//   vars MNUMERO := "A-1234"; vars MCODIGO := "PRV001";
//   inv->BUSCACLAVE();                           // name, tax id, days, due date
//   inv->entry().headerCompleted();  inv->entry().beginNew();
//   vars MNO_PARTE := "TOR-10"; inv->productLeft();   // description, VAT, unit, last cost
//   vars MCANTIDAD := 3;        inv->entry().save();  // GRABAITEM
//   PurchaseOutcome r = inv->GRABACMP();              // posted whole
//   inv->INICICMP();                                  // next invoice
//
// Named values (private to the screen's scope, or publics for a script):
//   header   one per field of OrvTrCmp ("M" + field: MNUMERO MEMISION MVENCE
//            MDIAS MDESC1 MDESC2 MDESC3 MOBSERVAC MIBASE_A ... MTIVA_D), and
//            MTIPO ("Crédito"/"Contado") MCODIGO MEMPRESA MNIT LINV
//   line     MNO_PARTE MDESCRIP MIVA MCIVA MBOD MCANTIDAD MUNIDAD MPRECI_UNI NTOTRENGL
//   totals   NDESCNET NSUMPROD NTOTFAC NTOTDSC NFACNET NTOTIVA NSUMFAC NIVARENGL
//   aliases  CFUNCION "COMPRAS001", CALIPROV (suppliers), CALIINV (products),
//            CALIACIN (stock rows), CALICMP (purchase headers), CALIPRPV
//            (supplier prices)
//
// Rules kept whatever the caller:
// - The line total NTOTRENGL = MCANTIDAD × MPRECI_UNI is kept to 6 decimals
//   in the buffer; the totals and the eight class sums are recomputed from
//   the buffer's lines after every change and again at posting, so the
//   class sums are the sums of the lines.
// - GRABACMP posts in one posting of the journal, in the lock order of every
//   posting: the stock rows of the lines' products in code order
//   (StockPosting::prepare), then, while they are held, the supplier price
//   rows (OrvPrPrv: rewritten, or appended when the supplier has none for
//   the product, so two workstations never add two), then on credit the
//   supplier's payable accumulator (AccountPosting). Each line's value net
//   of the invoice discount is rounded once, round(COSTO_TOT × (1 −
//   DSCTO/100), 2), and that value goes to the transaction and to VACENTRA;
//   CS_ULTCMP and COSTO_UNI := round(PRECI_UNI × (1 − DSCTO/100), 2). The
//   invoice number is the supplier's as typed (no sequence, no duplicate
//   check). The buffer is made afresh only after the posting is complete; a
//   posting that fails says so and keeps the lines.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expr/value.h"
#include "inventory/logic/document_values.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/line_entry.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::purchasing {

inline constexpr const char* kCreditLabel = "Crédito";
inline constexpr const char* kCashLabel = "Contado";
inline constexpr const char* kSupplierNotRegistered = "** NO REGISTRADO **";

struct PurchaseOutcome {
  bool posted = false;          // in the books (or completed by the next recovery)
  bool completesLater = false;  // failed part way: the journal completes it at the next company selection
  std::string numero;
  std::string tipo;             // "CC" or "CE"
  expr::Number total;           // NSUMFAC posted
};

class PurchaseInvoice final : public inventory::LineRules, private inventory::DocumentValues {
 public:
  // COMPRAS001's opening: the line buffer made afresh, the tables, the
  // values (INICICMP's). nullptr when it cannot open (told).
  // `privateValues`: the values belong to a scope of their own, released
  // when the invoice goes (the screen); otherwise they are publics that a
  // script assigns.
  static std::unique_ptr<PurchaseInvoice> open(datastore::Session& s, bool privateValues);
  ~PurchaseInvoice() override;
  PurchaseInvoice(const PurchaseInvoice&) = delete;
  PurchaseInvoice& operator=(const PurchaseInvoice&) = delete;

  datastore::Session& session() { return s_; }
  inventory::LineBuffer& buffer() { return *buffer_; }
  inventory::LineEntry& entry() { return *entry_; }
  tables::WorkArea* suppliers();
  tables::WorkArea* products();
  tables::WorkArea* stockRows();
  tables::WorkArea* headers();
  tables::WorkArea* prices();

  // --- header ---------------------------------------------------------------
  // The number left: a short 3000 Hz tone; refused (false) while empty.
  bool numberLeft();
  // The issue date left: refused while empty; ACTUABUFF.
  bool dateLeft();
  // BUSCACLAVE: the supplier code left. An empty or unknown code opens the
  // picker (KBCONTRA, when registered); then the supplier's name, tax id,
  // days and due date, or "** NO REGISTRADO **" and a blank code.
  // ACTUABUFF. False (refuse the field) while the code is not a supplier's;
  // a valid code completes the header of the line protocol.
  bool BUSCACLAVE();
  // The payment term chosen: cash sets the days to 0 and the due date to
  // the date; credit restores the supplier's days. ACTUABUFF.
  void paymentChosen(const std::string& label);
  // The days left: MVENCE := MEMISION + MDIAS.
  void daysLeft();
  // A discount left: NDESCNET from MDESC1..3, ACTUABUFF, the totals.
  void discountLeft();

  bool credit() const;
  std::string typeCode() const;  // "CC" on credit, "CE" cash
  std::string supplierCode() const;

  // --- line -----------------------------------------------------------------
  // The product field left: BUSCACLINV (code, barcode, picker); the
  // description, VAT, class, unit and the last purchase unit cost
  // (CS_ULTCMP) copied. False (refuse the field) when the code stays unknown.
  bool productLeft();
  // The warehouse left: CHECKLASBOD.
  bool warehouseLeft();

  // --- routines by name -----------------------------------------------------
  // ACTUABUFF: the header values into every buffer line that differs.
  bool ACTUABUFF();
  // GRABAITEM of a script: the line values into the buffer, appended, or
  // (modifying) replacing the buffer's current line.
  bool GRABAITEM(bool modifying);
  // MODIFITEM of a script: the buffer's current line into the line values.
  bool MODIFITEM();
  // BORRAACIVCM: a line's amounts out of its class accumulators.
  void BORRAACIVCM(const inventory::BufferLine& line);
  // ENCERAVAR: the line values cleared.
  void ENCERAVAR() { clearLine(); }
  // GRABACMP: the posting (see the rules above); then the buffer made afresh.
  PurchaseOutcome GRABACMP();
  // INICICMP: the values of a new invoice (number blank, dates today,
  // "Crédito", warehouse "1", discounts, totals and class sums 0), the line
  // protocol back to its header state.
  void INICICMP();
  void recomputeTotals();

  // --- the line rules of the protocol ------------------------------------------
  void clearLine() override;
  void loadLine(const inventory::BufferLine& line) override;
  std::optional<inventory::BufferLine> composeLine() override;
  void lineStored(const inventory::BufferLine* previous, const inventory::BufferLine& stored) override;
  void lineRemoved(const inventory::BufferLine& line) override;
  expr::Number lineValue(const inventory::BufferLine& line) const override { return line.costoTot; }
  void totals(const std::vector<inventory::BufferLine>& lines) override;
  std::optional<inventory::HeaderValues> header() const override;
  bool hasParty() const override;

 private:
  explicit PurchaseInvoice(datastore::Session& s) : DocumentValues(s), s_(s) {}
  bool openTables();
  void declareValues();
  void addToClass(const std::string& civa, const expr::Number& base, const expr::Number& rate);
  expr::Number netDiscountNow() const;

  datastore::Session& s_;
  std::string suppliersAlias_, productsAlias_, stockAlias_, headersAlias_, pricesAlias_;
  std::unique_ptr<inventory::LineBuffer> buffer_;
  std::unique_ptr<inventory::LineEntry> entry_;
  std::string loadedProduct_;
  expr::Number supplierDays_;
};

// NDESCNET: round((1 − (1 − d1/100)(1 − d2/100)(1 − d3/100)) × 100, 3).
expr::Number combinedDiscount(const expr::Number& d1, const expr::Number& d2, const expr::Number& d3);

}  // namespace orv::purchasing
