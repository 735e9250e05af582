// The document line buffer: the workstation's scratch table of the lines of
// the one document being entered (purchase, sales invoice, point of sale,
// inventory entry and exit, transfer, adjustment), until it is posted.
//
// File "OrvBufFc.dbf" (structure "ORVBUFFC.INI") with its index file
// "OrvBufIx.cdx" in the workstation's folder of the company, G_CAMINO +
// USERTERMIN (the named values BUFFCUERPO and BUFFCUERPX hold the two path
// texts); opened exclusively under the alias "Buffer", ordered by its one
// tag TipoNum (TIPO + NUMERO, lines not marked deleted). The print actions
// of the document screens read it by that alias.
//
//   auto buffer = LineBuffer::create(s);      // erased and made afresh (the reset)
//   if (!buffer) return;                      // told the user
//   BufferLine l; l.noParte = ...;            // what the screen puts in a line
//   auto recno = buffer->append(l);
//   for (const BufferLine& line : buffer->lines()) ...       // TipoNum order
//   buffer->synchronise({client, "FC", date, netDiscount});  // header synchronisation
//   for (const BufferLine& line : buffer->postingLines("FC", number)) ...  // the posting walk
//   buffer->reset();                          // after the posting
//
// Contract:
// - reset() closes the "Buffer" area, erases both files, creates the table,
//   opens it exclusively and builds the tag. When an old file cannot be
//   erased (held by another program, a read-only folder) it stops with a
//   message and the buffer stays closed: the old lines never reach the next
//   document.
// - Lines marked deleted count nowhere: not in lines(), count(), the
//   synchronisation or the posting walk.
// - postingLines(tipo, numero) first gives EVERY remaining line the
//   document's type and number (walking in natural order, since the index
//   order would move the lines being renumbered), then returns all of them
//   in TipoNum order: a line saved before the number or the payment term
//   changed is posted like the others.
// - Every routine leaves the area on the record it was on (or at its end),
//   so a grid over the area keeps its place; the selected work area is
//   left as it was.
// - The buffer belongs to one workstation (exclusive use), so lines are
//   written without record locks. One buffer per session is open at a time:
//   making one (create, reset) detaches any other of the session, which
//   then answers as closed (isOpen() false) and writes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

inline constexpr const char* kBufferAlias = "Buffer";
inline constexpr const char* kBufferFile = "OrvBufFc.dbf";
inline constexpr const char* kBufferIndexFile = "OrvBufIx.cdx";
inline constexpr const char* kBufferTag = "TipoNum";

// One line as stored (fields of ORVBUFFC.INI).
struct BufferLine {
  std::uint32_t recno = 0;  // 0 until stored
  std::string provCli;      // counterparty, "00000000" where the document has none
  std::string noParte;
  std::string descrip;
  std::string tipo;         // document type of the line
  std::string numero;       // document number when the line was saved
  expr::Date fecTra;
  std::string bod = "1";
  std::string civa;
  expr::Number iva;
  expr::Number dscto;       // the document's net header discount %, 3 decimals
  expr::Number dsctItem;    // line discount % (sales)
  expr::Number cantidad;
  std::string unidad;
  expr::Number preciUni;
  expr::Number preciTot;
  expr::Number costoTot;
  std::string afInv = "S";
  std::array<expr::Number, 4> ibase{};  // point of sale: the line's class pair, classes A..D
  std::array<expr::Number, 4> tiva{};
};

// The header values every line carries (header synchronisation).
struct HeaderValues {
  std::string provCli;
  std::string tipo;
  expr::Date fecTra;
  expr::Number dscto;
};

class LineBuffer {
 public:
  // The reset at the opening of a document screen; nullptr after a message
  // when the buffer could not be made.
  static std::unique_ptr<LineBuffer> create(datastore::Session& s);
  // Closes the area; the file stays on disk with what it holds.
  ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Erase and make afresh (after a posting). False after a message; the
  // buffer is then closed (isOpen() false) and must not be used.
  bool reset();
  // Open, and still this session's buffer (not detached by another, not
  // closed behind its back).
  bool isOpen();
  // REQUIRES: isOpen() (throws std::logic_error otherwise).
  tables::WorkArea& area();

  // The path texts of the table and its index (G_CAMINO + USERTERMIN + name).
  static std::string tablePath(datastore::Session& s);
  static std::string indexPath(datastore::Session& s);

  // Every line not marked deleted, in TipoNum order.
  std::vector<BufferLine> lines();
  long count();
  std::optional<BufferLine> read(std::uint32_t recno);
  // The line the area stands on, if any.
  std::optional<BufferLine> current();

  // Appends a line; the area stands on it. Its record number.
  tables::Result<std::uint32_t> append(const BufferLine& line);
  // Replaces every field of line `recno` (a modified line).
  tables::Status replace(std::uint32_t recno, const BufferLine& line);
  // Marks line `recno` deleted; the area stands on the line that follows it
  // in TipoNum order, or on the one before when it was the last (at the end
  // when none is left). Returns that line's record number, 0 when none.
  tables::Result<std::uint32_t> remove(std::uint32_t recno);

  // Header synchronisation: every line whose PROV_CLI, TIPO, FEC_TRA or
  // DSCTO differs from the header gets those four and AF_INV "S". The
  // number of lines written.
  tables::Result<long> synchronise(const HeaderValues& header);
  // NUMERO and TIPO of every line := the document's; then every line in
  // TipoNum order (see the contract above).
  tables::Result<std::vector<BufferLine>> postingLines(const std::string& tipo, const std::string& numero);

 private:
  explicit LineBuffer(datastore::Session& s);
  bool open();
  void close();
  void detach();
  tables::WorkArea* live();
  tables::Status write(tables::WorkArea& a, const BufferLine& line);
  BufferLine readCurrent(const tables::WorkArea& a) const;
  tables::Status restore(tables::WorkArea& a, std::uint32_t recno, bool atEnd);

  datastore::Session& s_;
  bool open_ = false;
  struct Fields;
  std::unique_ptr<Fields> f_;
};

}  // namespace orv::inventory
