// The point-of-sale counter (VENTASPOS and its routines by name): a run of
// cash sales by one cashier on the shared line protocol
// (inventory/logic/line_entry.h), each closed by a payment in several forms
// (cash, cheque, card) with change, posted whole by GRABAVTAPOS, then
// printed on the counter's printer.
//
//   auto pos = PosSale::open(s, true);      // sequences, printer, tables, both buffers
//   if (!pos) return;                        // told the user
//   vars MCODIGO := "CAJ01";  pos->cashierLeft();
//   pos->entry().beginNew();
//   vars MNO_PARTE := "7701234500012"; pos->productLeft();   // barcode or code; MPRECI_IVA from LPOSPRECI
//   vars MCANTIDAD := 2;               pos->entry().save();   // GRABAITEMPOS (the line printed: "13003")
//   pos->ACTBUFFFRPG("TC", "VISA", "4111", 50);              // payment rows
//   pos->ACTBUFFFRPG("EF", "EFECTIVO", "", 100);
//   PosOutcome r = pos->finish(PosAction::RegisterAndPrint);  // posted, then the receipt ("13004")
//
// Settings (numbering/logic/pos_settings.h): LPOSPRCIVA (list prices include
// VAT: the net unit price is round(price / (1 + VAT/100), 6)), LPOSEDTPRV
// (the price may be typed), LPOSBOD (warehouse of every line), LPOSPRECI
// (price list), LPOSUSAIMP (print), LPOSIMPRS (the counter's printer: the
// counter does not open without one). The keyed value "LPREVIEWPOS" (set by
// ESTATICA("lPreviewPos", .T.)) turns every print into its preview
// ("13005" line, "13006" sale).
//
// Named values: as the sales invoice (MNUMERO MEMISION MVENCE MTIPO MCODIGO
// MEMPRESA MBOD CPRECIO, MNO_PARTE MDESCRIP MIVA MCIVA MCANTIDAD MUNIDAD
// MPRECI_UNI MCOSTO_PRM MSLDBOD1..0 NTOTRENGL, NSUMPROD NTOTFAC NTOTIVA
// NTOTDSC NFACNET NSUMFAC, MIBASE_A..D MTIVA_A..D) plus MPRECI_IVA (the
// price as shown and typed at the counter) and, for the payment dialog,
// NPAGADO, NSALDO, NCAMBIO. After a posting XNUMERO holds the sale's number
// (the receipt scripts read the posted sale by it).
//
// Rules kept whatever the caller:
// - Quantities must be above 0 and prices may not be negative.
// - The sale total NSUMFAC is rounded to cents; payments are compared with it.
// - A cheque or card row needs its issuer and number, and may not exceed
//   the balance it pays: change only comes from cash.
// - The sale can be registered only while the payments cover the total.
// - GRABAVTAPOS posts in ONE posting of the journal (lock order: the "FP"
//   number, then the stock rows), writing:
//     OrvTrVts  one header: NUMERO (from "FP"; a number already in the sales
//               headers is skipped under the sequence lock), TIPO "FE",
//               CLIENTE the cashier code, OBSERVAC blank, PRC_PRD the price
//               list, ORIGEN "POS", EMISION = VENCE the sale date, DIAS 0,
//               TOTAL_VTA (NSUMFAC), IVA (NTOTIVA), BASE (TOTAL_VTA − IVA),
//               DSCTO 0, IBASE_A..D / TIVA_A..D the class sums.
//     OrvTrInv  one "FE" transaction per line (PROV_CLI the cashier code,
//               cost at the product's average under its lock, PRECI_TOT the
//               net line total rounded to 2 decimals), and OrvAcInv moved
//               (StockPosting).
//     OrvFrmPg  the payment rows: TIPO "FE", NUMERO, FECHA_TRA the sale
//               date, TIPO_DOC ("EF", "CH", "TC", "DC"), EMISOR ("EFECTIVO"
//               for cash, "CAMBIO" on the change row), NUM_EMISOR, VALOR_PAGO
//               (the change row negative), CAJERO. They add up to TOTAL_VTA.
//   No receivable. The print comes only after the posting is complete; a
//   print failure is told and the sale stays posted (reprint()).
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

inline constexpr const char* kPosSequence = "FP";
inline constexpr const char* kPosOrigin = "POS";
inline constexpr const char* kPosNoPrinter = "Debe seleccionar impresora POS por Configuración.";
inline constexpr const char* kPosLinePrint = "13003";
inline constexpr const char* kPosSalePrint = "13004";
inline constexpr const char* kPosLinePreview = "13005";
inline constexpr const char* kPosSalePreview = "13006";
inline constexpr const char* kPosCashCount = "12003";
inline constexpr const char* kCounterClient = "00000000";
inline constexpr const char* kCashIssuer = "EFECTIVO";
inline constexpr const char* kChangeIssuer = "CAMBIO";
inline constexpr const char* kPaymentBufferAlias = "BUFFERPG";
inline constexpr const char* kPaymentBufferFile = "OrvFrmP2.dbf";

// The four actions of the payment dialog, in their order.
enum class PosAction { RegisterAndPrint, Register, Resume, Abandon };

struct PaymentRow {
  std::uint32_t recno = 0;
  std::string medium;  // TIPO_DOC
  std::string issuer;  // EMISOR
  std::string number;  // NUM_EMISOR
  expr::Number amount; // VALOR_PAGO
};

struct PaymentState {
  expr::Number paid, balance, change;
};

struct PosOutcome {
  bool posted = false;
  bool completesLater = false;  // left to the journal recovery
  bool printed = false;
  bool closeCounter = false;    // abandon
  std::string numero;
};

class PosSale final : public inventory::LineRules, private inventory::DocumentValues {
 public:
  // VENTASPOS's opening (see the header comment); nullptr when it cannot open (told).
  static std::unique_ptr<PosSale> open(datastore::Session& s, bool privateValues);
  ~PosSale() override;
  PosSale(const PosSale&) = delete;
  PosSale& operator=(const PosSale&) = delete;

  datastore::Session& session() { return s_; }
  inventory::LineBuffer& buffer() { return *buffer_; }
  inventory::LineEntry& entry() { return *entry_; }
  tables::WorkArea* cashiers();
  tables::WorkArea* products();
  tables::WorkArea* payments();  // the payment buffer "BUFFERPG"
  tables::WorkArea* issuersArea();

  bool editablePrice() const;
  bool pricesWithVat() const;

  // --- header -----------------------------------------------------------------
  // The cashier code left: looked up among the cashiers (picker KBCONTRA
  // when empty or unknown), the name shown, an unknown code blanked;
  // ACTUABUFFV; the code remembered in VENDED of the counter client
  // "00000000" (one lock attempt). False (refuse the field) while empty.
  bool cashierLeft();
  bool dateLeft();
  std::string cashierCode() const;
  bool ACTUABUFFV();

  // --- line -------------------------------------------------------------------
  // The product left (code, barcode, picker): description, VAT, class,
  // unit, MPRECI_IVA from the list LPOSPRECI (when the product changed),
  // the average cost and the stock. False when it stays unknown.
  bool productLeft();
  // "Venta mayor que el disponible" when the quantity exceeds the stock of
  // the counter's warehouse; always true.
  bool CHECSTKBOD();
  // GRABAITEMPOS of a script: the line values into the buffer (appended, or
  // replacing its current line), then the line print.
  bool GRABAITEMPOS(bool modifying);
  // MODIITEMPOS: the buffer's current line into the line values.
  bool MODIITEMPOS();
  void ENCERAVARPOS() { clearLine(); }
  // The line print after a saved line ("13005" preview / "13003").
  bool printLine();
  void recomputeTotals();

  // --- payments -----------------------------------------------------------------
  std::vector<PaymentRow> paymentRows();
  // Paid, balance and change against NSUMFAC; also into NPAGADO, NSALDO, NCAMBIO.
  PaymentState paymentState();
  // SELECEMIS: the issuers offered for a medium ("CH" banks "BC", "TC"
  // card issuers "TC"; none for "EF" / "DC", whose issuer is "EFECTIVO").
  std::vector<std::string> issuersFor(const std::string& medium);
  // ACTBUFFFRPG: a payment row appended (a zero amount adds nothing, true).
  // False after a message when refused: negative amount, unknown medium,
  // cheque or card without issuer or number, or above the balance.
  bool ACTBUFFFRPG(const std::string& medium, const std::string& issuer, const std::string& number,
                   const expr::Number& amount);
  // EDIBUFFFRPG: the row taken back out of the buffer (deleted, packed); nullopt when there is none.
  std::optional<PaymentRow> EDIBUFFFRPG(std::uint32_t recno);
  // GRABACAMBIO: the change row ("EF", "CAMBIO", −change) when the change is above 0.
  bool GRABACAMBIO(const expr::Number& change);
  // Whether an action may close the payment dialog: the register actions
  // only while the payments cover the total; resume and abandon always.
  bool mayConfirm(PosAction action);

  // --- closing ------------------------------------------------------------------
  // What the payment dialog's action does: register (and print): the
  // posting, the print, INICIVTAPOS, the payment buffer emptied; resume:
  // nothing; abandon: nothing, the counter closes.
  PosOutcome finish(PosAction action);
  // GRABAVTAPOS: the posting (the change row included); then, when `print`
  // and complete, the receipt; then both buffers emptied. A refused posting
  // keeps the lines and the payment rows.
  PosOutcome GRABAVTAPOS(bool print);
  // The receipt of the last posted sale again ("13004" / "13006").
  bool reprint();
  const std::string& lastSale() const { return lastSale_; }
  // INICIVTAPOS: a new sale (number proposed by "FP", today, totals 0); the cashier stays.
  void INICIVTAPOS();

  // --- the line rules of the protocol -------------------------------------------------
  void clearLine() override;
  void loadLine(const inventory::BufferLine& line) override;
  std::optional<inventory::BufferLine> composeLine() override;
  void lineStored(const inventory::BufferLine* previous, const inventory::BufferLine& stored) override;
  void lineRemoved(const inventory::BufferLine& line) override;
  expr::Number lineValue(const inventory::BufferLine& line) const override;
  void totals(const std::vector<inventory::BufferLine>& lines) override;
  std::optional<inventory::HeaderValues> header() const override;
  bool hasParty() const override;

 private:
  explicit PosSale(datastore::Session& s) : DocumentValues(s), s_(s) {}
  bool openTables();
  bool makePaymentBuffer();
  void declareValues();
  void addToClass(const std::string& civa, const expr::Number& base, const expr::Number& rate, int sign);
  bool numberInBooks(const std::string& number);
  void rememberCashier(const std::string& code);
  bool emptyPayments();
  bool printSale();

  datastore::Session& s_;
  std::string clientsAlias_, cashiersAlias_, productsAlias_, stockAlias_, headersAlias_, paysAlias_, issuersAlias_;
  std::unique_ptr<inventory::LineBuffer> buffer_;
  std::unique_ptr<inventory::LineEntry> entry_;
  std::string loadedProduct_;
  std::string lastSale_;
};

// Runs a print action of the point of sale: true when it ran and its
// layout did not answer LPOSIMPOK := .F. (a receipt that did not go out).
bool runPosPrint(datastore::Session& s, const std::string& code);

// The net unit price of a counter price: round(price / (1 + vat/100), 6)
// with prices including VAT, else the price.
expr::Number posNetPrice(const expr::Number& price, const expr::Number& vat, bool withVat);

}  // namespace orv::sales
