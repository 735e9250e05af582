// The line-editing protocol shared by every document screen with product
// lines (sales invoice, point of sale, purchase invoice, inventory entry and
// exit, transfer, adjustment): which of the six buttons, the line fields and
// the grid are usable in each state, new / modify / save / cancel / delete of
// a line in the document line buffer (line_buffer.h), the running totals and
// their footers, and the close request. One protocol for all of them; each
// screen supplies only its line rules (LineRules below).
//
//   class SalesLines final : public LineRules { ... };       // the screen's rules
//   LineEntry entry(s, buffer, rules);
//   entry.headerCompleted();          // a valid client: Incluir, Modificar, Eliminar, Terminar
//   entry.beginNew();                 // Incluir (or leaving the header's last field)
//   ... the screen fills its line values (product lookup, quantity, price) ...
//   entry.save();                     // "&A": composeLine(), append, clearLine(), totals
//   entry.beginModify(recno);         // Modificar: loadLine() of that line
//   entry.save();                     // replaces THAT line, wherever the grid stands by then
//   entry.remove(recno);              // Eliminar: "Desea borrar registro de ..." No / Si
//   switch (entry.closeRequest(escapeInLineFields)) { ... }  // Terminar, close box, Escape
//
// States of the line area:
//
//   Header    the header is not complete: everything disabled
//   Idle      no line being edited: Incluir, Modificar, Eliminar, Terminar
//             and the grid; the line fields and "&A" / "&C" disabled
//   Adding    a new line in the line fields: "&A" and "&C" only, grid off
//   Modifying a buffer line loaded into the line fields: as Adding; the
//             save replaces the remembered line
//
//   Header -headerCompleted-> Idle -beginNew-> Adding -save-> Adding (next line)
//   Idle -beginModify-> Modifying -save-> Adding;  Adding|Modifying -cancel-> Idle
//
// What a screen supplies (LineRules): the line values live in the screen's
// named values (MNO_PARTE, MCANTIDAD, ...); clearLine() blanks them,
// loadLine() fills them from a buffer line, composeLine() checks them and
// makes the buffer line (with the line total of the screen's rule and the
// header values) or refuses after its own message; lineStored() and
// lineRemoved() keep the screen's class accumulators; lineValue() is the
// line's value for the value footer (PRECI_TOT on sales, COSTO_TOT on the
// others); totals() recomputes the screen's totals from all lines;
// header() gives the values every line carries (nullopt on the inventory
// screens, whose header synchronisation does nothing); hasParty() says
// whether a counterparty is chosen.
//
// The protocol never touches a widget: the screen part (LineArea,
// inventory/screens/line_area.h) shows controls() and forwards the buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expr/value.h"
#include "inventory/logic/line_buffer.h"

namespace orv::datastore {
struct Session;
}

namespace orv::inventory {

class LineRules {
 public:
  virtual ~LineRules() = default;

  // ENCERAVAR...: blank the line values (product, description, unit blank;
  // quantity, price, VAT 0; warehouse "1", or the screen's default).
  virtual void clearLine() = 0;
  // MODIFITEM...: the line values from a buffer line.
  virtual void loadLine(const BufferLine& line) = 0;
  // The save-line button: the line to store from the line values and the
  // header, or nullopt when the line cannot be saved (the rules told the
  // user why; the line values stay).
  virtual std::optional<BufferLine> composeLine() = 0;
  // After a line was stored: `previous` is the line it replaced (nullptr
  // for a new line).
  virtual void lineStored(const BufferLine* previous, const BufferLine& stored) {
    (void)previous;
    (void)stored;
  }
  // Before a line is deleted.
  virtual void lineRemoved(const BufferLine& line) { (void)line; }
  // The line's value in the value footer and NTOTFAC.
  virtual expr::Number lineValue(const BufferLine& line) const = 0;
  // Recompute the screen's totals from every line of the buffer.
  virtual void totals(const std::vector<BufferLine>& lines) { (void)lines; }
  // The values every line carries from the header; nullopt: no header
  // synchronisation (inventory entries, exits, transfers, adjustments).
  virtual std::optional<HeaderValues> header() const { return std::nullopt; }
  // A counterparty code is chosen (a close with no lines then asks).
  virtual bool hasParty() const { return false; }
};

enum class LineState { Header, Idle, Adding, Modifying };

// What the line area may use in a state.
struct LineControls {
  bool fields = false;  // the line fields
  bool grid = false;
  bool save = false;    // "&A"
  bool cancel = false;  // "&C"
  bool add = false;     // "&Incluír"
  bool modify = false;  // "&Modificar"
  bool remove = false;  // "&Eliminar"
  bool finish = false;  // "&Terminar"
};

// The footers of the lines grid.
struct LineFooters {
  long count = 0;             // "# Regs: " + count, picture "999"
  expr::Number quantity;      // Σ CANTIDAD, picture "999,999.99"
  expr::Number value;         // Σ lineValue, picture "99,999,999,999.99"
};

enum class CloseDecision {
  Stay,    // Escape inside the line fields: the line was cancelled, the screen stays
  Close,   // nothing to lose: the screen closes
  Finish,  // the screen's finishing dialog decides (post, post and print, resume, abandon)
};

// The six buttons as the screens show them: caption and tooltip.
struct LineButton {
  const char* caption;
  const char* tooltip;
};
inline constexpr LineButton kSaveLineButton{"&A", "Graba Item faturado"};
inline constexpr LineButton kCancelLineButton{"&C", "Cancela Item facturado"};
inline constexpr LineButton kNewLineButton{"&Incluír", "Incluír nuevo Item en Factura"};
inline constexpr LineButton kModifyLineButton{"&Modificar", "Modificar Item Facturado"};
inline constexpr LineButton kDeleteLineButton{"&Eliminar", "Eliminar Item Facturado"};
inline constexpr LineButton kFinishButton{"&Terminar", "Terminar Factura"};

class LineEntry {
 public:
  // `buffer` and `rules` must outlive the entry.
  LineEntry(datastore::Session& s, LineBuffer& buffer, LineRules& rules);

  LineState state() const { return state_; }
  LineControls controls() const;
  LineBuffer& buffer() { return buffer_; }
  LineRules& rules() { return rules_; }
  // The line being modified (its record number), 0 when none.
  std::uint32_t modifying() const { return state_ == LineState::Modifying ? modifying_ : 0; }

  // The header is complete (a valid counterparty, the last header field
  // left): from Header to Idle. Nothing changes while a line is edited.
  void headerCompleted();
  // Back to Header (the screen reset for the next document): the line
  // values cleared.
  void headerReopened();

  // "&Incluír": the line values cleared, state Adding. False in Header.
  bool beginNew();
  // "&Modificar": loads line `recno` and remembers it, state Modifying.
  // False when there is no such line (an empty grid) or in Header.
  bool beginModify(std::uint32_t recno);

  struct SaveOutcome {
    bool saved = false;
    std::uint32_t recno = 0;  // the line stored
    bool appended = false;
  };
  // "&A": composeLine(); a new line is appended, a modified one replaces the
  // remembered line; lineStored(); clearLine(); totals. The state becomes
  // Adding (the focus goes back to the product for the next line). A
  // refused or failed save keeps the state and the line values (a failure
  // is told as "Error.....").
  SaveOutcome save();
  // The save of a routine called by name (a script's GRABAITEMV): the line
  // values stored whatever the state, appended or replacing line
  // `replacing` (non-zero), then lineStored(), clearLine() and the totals;
  // the state stays as it is.
  SaveOutcome store(std::uint32_t replacing);
  // The same save of a routine by name, appending, or (`modifying`)
  // replacing the buffer's current line: false without a current line or
  // when the line was not stored.
  bool storeCurrent(bool modifying);
  // A routine by name modifying a line: the buffer's current line into the
  // line values (loadLine); false without a current line.
  bool loadCurrent();
  // "&C" (and Escape in the line fields): clearLine(), state Idle.
  void cancel();

  struct RemoveOutcome {
    bool removed = false;
    std::uint32_t neighbour = 0;  // the line to show: the next one, or the previous after the last; 0 none
  };
  // "&Eliminar" on line `recno`: a beep and "Desea borrar registro de " +
  // its description (" &No ", " &Si ", title "Atención...."); on " &Si "
  // lineRemoved(), the line is deleted, totals. Nothing happens in Header
  // or while a line is edited.
  RemoveOutcome remove(std::uint32_t recno);

  // Header synchronisation with the rules' header values (ACTUABUFF,
  // ACTUABUFFV); true also when the screen has none (ACTUABUFF3). A write
  // failure is told and answered false.
  bool synchronise();

  // Terminar, the close box, Escape: a line in progress is cancelled first;
  // Escape in the line fields then keeps the screen. With no lines and no
  // counterparty the screen closes; otherwise its finishing dialog decides.
  CloseDecision closeRequest(bool escapeInLineFields);

  // Walks every line: the footers, and the rules' totals().
  LineFooters refreshTotals();
  const LineFooters& footers() const { return footers_; }

 private:
  datastore::Session& s_;
  LineBuffer& buffer_;
  LineRules& rules_;
  LineState state_ = LineState::Header;
  std::uint32_t modifying_ = 0;
  LineFooters footers_;
};

}  // namespace orv::inventory
