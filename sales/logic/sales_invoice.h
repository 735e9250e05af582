// The sales invoice being entered (VENTAS001 and its routines by name): the
// tables it works on, the header and line values, the sales rules of the
// line-editing protocol (inventory/logic/line_entry.h), the totals, the
// duplicate-number check, the posting GRABAVTA and the reset INICIVTA.
// The screen (sales/screens) shows these values; a script fills the same
// values and calls the same routines (sales_functions.h).
//
//   auto inv = SalesInvoice::open(s, true);   // ALERTDOC, buffer reset, tables, values
//   if (!inv) return;                          // told the user
//   vars MCODIGO := "CLI001";  inv->clientLeft();            // name, days, price list
//   inv->entry().headerCompleted();  inv->entry().beginNew();
//   vars MNO_PARTE := "TOR-10"; inv->productLeft();          // description, price, stock
//   vars MCANTIDAD := 3;        inv->entry().save();         // GRABAITEMV
//   PostOutcome r = inv->GRABAVTA(true);                     // posted whole, then printed
//   inv->INICIVTA();                                         // next invoice
//
// Named values (private to the screen's scope, or publics for a script):
//   header   MNUMERO MEMISION MVENCE MTIPO ("Crédito"/"Contado") MDIAS MCODIGO
//            MDSCTO CPRECIO MOBSERVAC LANULA LINV; the client shown: MEMPRESA
//            MNIT MDIRECCION MTELEFONOS MCIUDAD
//   line     MNO_PARTE MDESCRIP MIVA MCIVA MBOD MCANTIDAD MUNIDAD MPRECI_UNI
//            MDSCTITEM MCOSTO_PRM MSLDBOD1 ... MSLDBOD9 MSLDBOD0 NTOTRENGL
//   totals   NDESCNET NSUMPROD NTOTFAC NTOTDSC NFACNET NTOTIVA NSUMFAC
//            NIVARENGL MIBASE_A ... MIBASE_D MTIVA_A ... MTIVA_D
//   aliases  CFUNCION "VENTAS001", CALICLIE (clients), CALIINV (products),
//            CALIACIN (stock rows), CALIVTAS (sales headers)
//
// Rules kept whatever the caller:
// - The totals and the eight class sums are recomputed from the buffer's
//   lines after every change and again at posting.
// - GRABAVTA posts in one posting of the journal: the "FV" number (a
//   number already present in the sales headers is skipped under the
//   sequence lock), every line renumbered and walked, each line's cost at
//   the average of its stock row read under the row's lock, the stock, the
//   transactions, the header and, on credit, the receivable movement and
//   the client's balance. Print ("13001") and the buffer reset come only
//   after the posting is complete; a posting that fails says so and keeps
//   the lines.
// - An annulled number: the number proposed by the sequence (and
//   "Registrar e Imprimir") is taken from it and advances it; another typed
//   number is recorded as typed, checked unused under the sequence lock.
//   Annulling a buffer with lines asks first. The annul mark does not
//   outlive the invoice.
#pragma once

#include <array>
#include <cstdint>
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

namespace orv::sales {

inline constexpr const char* kCreditLabel = "Crédito";
inline constexpr const char* kCashLabel = "Contado";
inline constexpr const char* kInvoiceSequence = "FV";
inline constexpr const char* kInvoicePrintAction = "13001";
inline constexpr const char* kClientNotRegistered = "** NO REGISTRADO **";
inline constexpr const char* kAnnulledText = "FACTURA ANULADA";
inline constexpr const char* kOverStock = "Venta mayor que el disponible";

struct PostOutcome {
  bool posted = false;          // in the books (or completed by the next recovery)
  bool completesLater = false;  // failed part way: the journal completes it at the next company selection
  bool printed = false;         // print action "13001" ran
  std::string numero;
  std::string tipo;             // "FC", "FE" or "AN"
};

class SalesInvoice final : public inventory::LineRules, private inventory::DocumentValues {
 public:
  // VENTAS001's opening: the sequences guard (ALERTDOC), the line buffer
  // made afresh, the tables, the values (INICIVTA's). nullptr when it cannot
  // open (told). `privateValues`: the values belong to a scope of their own,
  // released when the invoice goes (the screen); otherwise they are publics
  // that a script assigns.
  static std::unique_ptr<SalesInvoice> open(datastore::Session& s, bool privateValues);
  ~SalesInvoice() override;
  SalesInvoice(const SalesInvoice&) = delete;
  SalesInvoice& operator=(const SalesInvoice&) = delete;

  datastore::Session& session() { return s_; }
  inventory::LineBuffer& buffer() { return *buffer_; }
  inventory::LineEntry& entry() { return *entry_; }
  // The screen's tables (nullptr when closed behind the invoice's back).
  tables::WorkArea* clients();
  tables::WorkArea* products();
  tables::WorkArea* stockRows();
  tables::WorkArea* headers();

  // --- header ---------------------------------------------------------------
  // The number proposed when the screen opened or was last reset.
  const std::string& initialNumber() const { return initialNumber_; }
  // CHECKNUMFAC: the number field left. A number present in the sales
  // headers (any type) sounds a 3000 Hz tone, shows "Factura " + number +
  // " ya emitida", puts the initial number back and answers false.
  bool CHECKNUMFAC();
  // The issue date left: refused (false) while empty; ACTUABUFFV.
  bool dateLeft();
  // The client code left: an empty or unknown code opens the picker
  // (KBCONTRA, when registered); then the client's name, tax id, address,
  // phones, city, days, price list and due date, or "** NO REGISTRADO **"
  // and a blank code. ACTUABUFFV. False (refuse the field) while the code
  // is empty; a valid code completes the header of the line protocol.
  bool clientLeft();
  // The payment term chosen ("Crédito" / "Contado"): cash sets the days to
  // 0 and the due date to the issue date; credit restores the client's
  // days. ACTUABUFFV when the term changed.
  void paymentChosen(const std::string& label);
  // The days left: MVENCE := MEMISION + MDIAS.
  void daysLeft();
  // The header discount left: NDESCNET, ACTUABUFFV, the totals.
  void discountLeft();
  // The price list left: one of "A" ... "D" (false otherwise).
  bool priceListLeft();

  bool credit() const;
  std::string typeCode() const;  // "FC" on credit, "FE" cash
  bool annulled() const;
  std::string clientCode() const;

  // --- line -----------------------------------------------------------------
  // The product field left: BUSCACLINV (code, barcode, picker); the
  // description, VAT, class, unit and the price of the client's list copied
  // when the product changed, the average cost and the ten warehouse stocks
  // always. False (refuse the field) when the code stays unknown (blanked).
  bool productLeft();
  // The warehouse left: CHECKLASBOD.
  bool warehouseLeft();
  // CHECSTKBOD: a quantity above the stock of the line's warehouse sounds
  // the tone and shows "Venta mayor que el disponible"; always true.
  bool CHECSTKBOD();
  // The stock panel ("Bod1" ... "Bod9", "Bod0") from MSLDBOD1 ... MSLDBOD0.
  std::array<expr::Number, 10> stockPanel() const;

  // --- routines by name -----------------------------------------------------
  // ACTUABUFFV: the header values into every buffer line that differs.
  bool ACTUABUFFV();
  // GRABAITEMV of a script: the line values into the buffer, appended, or
  // (modifying) replacing the buffer's current line.
  bool GRABAITEMV(bool modifying);
  // MODIFITEMV of a script: the buffer's current line into the line values.
  bool MODIFITEMV();
  // BORRAACIVAS: a line's amounts out of its class accumulators.
  void BORRAACIVAS(const inventory::BufferLine& line);
  // ENCERAVARV: the line values cleared.
  void ENCERAVARV() { clearLine(); }
  // GRABAVTA: the posting (see the rules above), then, when `print` and the
  // posting is complete, print action "13001" over the buffer; then the
  // buffer made afresh. A failed posting keeps the lines and prints nothing.
  PostOutcome GRABAVTA(bool print);
  // INICIVTA: the values of a new invoice (number proposed by "FV", dates
  // today, "Crédito", warehouse "1", totals 0, the annul mark off), the line
  // protocol back to its header state. The price list stays.
  void INICIVTA();
  // The totals recomputed from the buffer (NSUMPROD ... NSUMFAC, the class sums).
  void recomputeTotals();

  // --- the line rules of the protocol ------------------------------------------
  void clearLine() override;
  void loadLine(const inventory::BufferLine& line) override;
  std::optional<inventory::BufferLine> composeLine() override;
  void lineStored(const inventory::BufferLine* previous, const inventory::BufferLine& stored) override;
  void lineRemoved(const inventory::BufferLine& line) override;
  expr::Number lineValue(const inventory::BufferLine& line) const override { return line.preciTot; }
  void totals(const std::vector<inventory::BufferLine>& lines) override;
  std::optional<inventory::HeaderValues> header() const override;
  bool hasParty() const override;

 private:
  explicit SalesInvoice(datastore::Session& s) : DocumentValues(s), s_(s) {}
  bool openTables();
  void declareValues();
  void loadClientDisplay(bool found);
  void addToClass(const std::string& civa, const expr::Number& base, const expr::Number& rate);
  bool numberInBooks(const std::string& number);
  PostOutcome postInvoice();
  PostOutcome postAnnulled(bool print);
  void finishPosting(PostOutcome& out, bool print);

  datastore::Session& s_;
  std::string clientsAlias_, productsAlias_, stockAlias_, headersAlias_;
  std::unique_ptr<inventory::LineBuffer> buffer_;
  std::unique_ptr<inventory::LineEntry> entry_;
  std::string initialNumber_;
  std::string loadedProduct_;      // the product whose values the line holds
  expr::Number clientDays_;        // the client's days, restored by "Crédito"
};

// The net discount of a header discount: round((1 − (1 − d/100)) × 100, 3).
expr::Number netDiscount(const expr::Number& headerDiscount);
// The line total: round(quantity × price × (1 − discount/100), 2).
expr::Number lineTotal(const expr::Number& quantity, const expr::Number& price, const expr::Number& discount);

}  // namespace orv::sales
