// The inventory documents being entered: entries and exits (ENT_SALINV
// "ENTRA" / "SALE"), transfers between warehouses (TRANSF_INV) and
// adjustments of quantities and values (AJUSTES_INV). One class for the
// four: the tables, the header and line values, the document's rules of the
// line-editing protocol (line_entry.h), the totals, the duplicate-number
// check, the posting (GRABAOTRINV, GRABAOTRI4, GRABAOTRI5) and the reset
// (INIOTRINV, INIOTRINV4, INIOTRINV5). The screen (inventory/screens)
// shows these values; a script fills the same values and calls the same
// routines (stock_document_functions.h).
//
//   auto doc = StockDocument::open(s, DocumentKind::Transfer, true);
//   if (!doc) return;                              // told (sequences not initialised ...)
//   vars MBODSAL := "1"; vars MBODENT := "3"; doc->warehousesLeft();
//   doc->entry().beginNew();
//   vars MNO_PARTE := "TOR-10"; doc->productLeft();   // description, unit, average cost
//   vars MCANTIDAD := 5;        doc->entry().save();   // GRABITEMI4
//   DocumentOutcome r = doc->post(true);               // GRABAOTRI4: posted whole, then "23011"
//
//   kind        type  sequence  party            line warehouse   default cost  print
//   Entry       "IE"  "IE"      MCODIGO "Origen"  the line's MBOD  CST_PROMD    "23010"
//   Exit        "IS"  "IS"      MCODIGO "Destino" the line's MBOD  CST_PROMD    "23010"
//   Transfer    "TS"  "IT"      "00000000"        MBODSAL → MBODENT CST_PROMD   "23011"
//   Adjustment  "IA"  "IA"      "00000000"        MBOD of the header CS_ULTCMP  "23012"
//
// Named values (private to the screen's scope, or publics for a script):
//   header   MNUMERO MEMISION MVENCE MTIPO MCODIGO MEMPRESA MNIT MDIAS MOBSERVAC
//            LINV; MBODSAL MBODENT (transfer), MBOD (adjustment's warehouse)
//   line     MNO_PARTE MDESCRIP MBOD MCANTIDAD MUNIDAD MPRECI_UNI NTOTRENGL
//   totals   NSUMPROD NTOTFAC NSUMFAC
//   aliases  CFUNCION "COMPRAS001" (the party lookup lists all counterparties),
//            CALIPROV (counterparties), CALIINV (products), CALIACIN (stock rows),
//            CALITRIN (transactions)
//
// Rules kept whatever the caller:
// - A line's quantity is above 0 (adjustments: any sign, 0 for a value-only
//   line, which needs an amount); an entry's or adjustment's unit cost is
//   not negative while the quantity is not 0.
// - The header's date and party are carried into every line (header
//   synchronisation) and posted from the header.
// - The posting is one posting of the journal: the number of the
//   document's sequence under its lock (a number already used by a
//   transaction of the type is skipped), the lines renumbered, the stock
//   rows locked in code order, each line's value rounded once (the same
//   value in the transaction and the row), a transfer line's two halves
//   ("TS" out of the source, then "TE" into the destination with the same
//   number and cost) computed together and its row written once. Print and
//   the buffer reset come only after the posting is complete; a posting
//   that fails says so and keeps the lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

namespace orv::inventory {

enum class DocumentKind { Entry, Exit, Transfer, Adjustment };

struct DocumentKindInfo {
  DocumentKind kind;
  const char* argument;     // "ENTRA", "SALE", "TRANSF", "AJUSTE"
  const char* tipo;         // type of the buffer lines and the posted transactions
  const char* sequence;     // document sequence
  const char* title;        // screen title
  const char* partyLabel;   // "Origen" / "Destino"; "" for no party
  const char* printAction;  // the document's print action
};
const DocumentKindInfo& documentKindInfo(DocumentKind kind);
// "ENTRA", "SALE", "TRANSF", "AJUSTE" (case and blanks ignored).
std::optional<DocumentKind> documentKindOf(std::string_view argument);

inline constexpr const char* kNoParty = "00000000";
inline constexpr const char* kQuantityOrCost = "Debe indicar Cantidad o Costo";
inline constexpr const char* kQuantityAboveZero = "La cantidad debe ser mayor que 0";
inline constexpr const char* kNegativeCost = "El costo unitario no puede ser negativo";

struct DocumentOutcome {
  bool posted = false;          // in the books (or completed by the next recovery)
  bool completesLater = false;  // failed part way: the journal completes it at the next company selection
  bool printed = false;
  std::string numero;
};

class StockDocument final : public LineRules, private DocumentValues {
 public:
  // The opening of the document screens: the sequences guard (ALERTDOC),
  // the buffer made afresh, the tables, the values (the reset's). nullptr
  // when it cannot open (told). `privateValues` as on the invoices.
  static std::unique_ptr<StockDocument> open(datastore::Session& s, DocumentKind kind, bool privateValues);
  ~StockDocument() override;
  StockDocument(const StockDocument&) = delete;
  StockDocument& operator=(const StockDocument&) = delete;

  DocumentKind kind() const { return kind_; }
  const DocumentKindInfo& info() const { return documentKindInfo(kind_); }
  datastore::Session& session() { return s_; }
  LineBuffer& buffer() { return *buffer_; }
  LineEntry& entry() { return *entry_; }
  tables::WorkArea* parties();
  tables::WorkArea* products();
  tables::WorkArea* stockRows();
  tables::WorkArea* transactions();
  bool hasPartyField() const { return kind_ == DocumentKind::Entry || kind_ == DocumentKind::Exit; }

  // --- header ---------------------------------------------------------------
  const std::string& initialNumber() const { return initialNumber_; }
  // The number left: the duplicate check (a transaction of the type with
  // this number: the tone, "<document> <type><number> ya emitida", the
  // initial number put back, false).
  bool numberLeft();
  // The date left: refused while empty; the lines synchronised.
  bool dateLeft();
  // The party left (entries and exits): BUSCACLAVE over every counterparty;
  // name and tax id, or a blank code and false. A valid code completes the
  // header of the line protocol.
  bool partyLeft();
  // The header's warehouses left (transfer: source and destination;
  // adjustment: the document's): CHECKLASBOD; valid ones complete the header.
  bool warehousesLeft();
  std::string partyCode() const;

  // --- line -----------------------------------------------------------------
  // The product left: BUSCACLINV; description, unit, default unit cost.
  bool productLeft();
  // The line's warehouse left (entries and exits): CHECKLASBOD.
  bool warehouseLeft();
  // GRABITEMINV / GRABITEMI4 / GRABITEMI5 of a script: the line values
  // saved, appended or (modifying) replacing the buffer's current line.
  bool saveLine(bool modifying);
  // MODIFITEM3 / 4 / 5 of a script: the buffer's current line into the values.
  bool loadCurrentLine();

  // --- posting and reset ------------------------------------------------------
  // GRABAOTRINV / GRABAOTRI4 / GRABAOTRI5 (see the rules above); `print`
  // runs the document's print action over the buffer after the posting.
  DocumentOutcome post(bool print);
  // INIOTRINV / INIOTRINV4 / INIOTRINV5: a new document (number proposed by
  // the sequence, date today, party blank or "00000000", warehouses "1" and
  // "2" or "1", observations blank), the protocol back to its header state.
  void INIOTRINV();
  void recomputeTotals();

  // --- the line rules of the protocol ------------------------------------------
  void clearLine() override;
  void loadLine(const BufferLine& line) override;
  std::optional<BufferLine> composeLine() override;
  expr::Number lineValue(const BufferLine& line) const override { return line.costoTot; }
  void totals(const std::vector<BufferLine>& lines) override;
  std::optional<HeaderValues> header() const override;
  bool hasParty() const override;

 private:
  StockDocument(datastore::Session& s, DocumentKind kind) : DocumentValues(s), s_(s), kind_(kind) {}
  bool openTables();
  void declareValues();
  std::string lineWarehouse() const;
  bool numberUsed(const std::string& number);

  datastore::Session& s_;
  DocumentKind kind_;
  std::string partiesAlias_, productsAlias_, stockAlias_, transactionsAlias_;
  std::unique_ptr<LineBuffer> buffer_;
  std::unique_ptr<LineEntry> entry_;
  std::string initialNumber_;
  std::string loadedProduct_;
};

}  // namespace orv::inventory
