// The document sequences of the selected company (OrvNuDoc): the guard of
// the numbered entry screens (ALERTDOC), the proposed number (INICIDOC),
// taking a number for good (ACTUALDOC), the check of a hand-typed inventory
// number (CHECKNUMDOC) and setting the next number of a sequence (the
// sequences screen).
//
// Numbers are taken one way only: through the posting journal
// (datastore::Posting::takeNumber), which locks the sequence row, reads
// NUM_INI under the lock and advances it when the posting runs. A posting
// routine takes the number of its document with takeDocumentNumber() on its
// own Posting; ACTUALDOC runs a posting of its own that takes nothing but
// the number. Either way two terminals never get the same number, a
// posting that dies part way is completed by the journal recovery, and a
// number that cannot be advanced is never issued:
//
//   datastore::Posting p(s, "Entrada de inventario");
//   auto number = numbering::takeDocumentNumber(s, p, "IE");
//   if (!number) return;              // told the user; p is dropped unrun
//   p.append(caliTran, {...{"NUMERO", *number}...});
//   p.run();
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::datastore {
struct Session;
class Posting;
}  // namespace orv::datastore
namespace orv::tables {
class WorkArea;
}

namespace orv::numbering {

inline constexpr const char* kSequencesNotReady = "Debe inicializar su consecutivo de Documentos.";
inline constexpr const char* kSequenceNotFound = "Tipo Documento no encontrado";

// ALERTDOC: false (after the stop message "Debe inicializar su consecutivo
// de Documentos.") when the table has no rows or a row has an empty NUM_INI,
// or the table cannot be opened.
bool ALERTDOC(datastore::Session& s);

// INICIDOC(code): NUM_INI of the code's row, read without a lock; "" after
// the message "Tipo Documento no encontrado" when no row has the code.
std::string INICIDOC(datastore::Session& s, std::string_view code);

// The number of `code` for the posting `p`, taken under the sequence row's
// lock (held until p runs). nullopt after a message when the code has no
// row, its NUM_INI is empty, its successor cannot be formed (the last
// number of the field), or a posting of this process holds the row already
// (a second number of one sequence before the first posting ran, or
// ACTUALDOC called while such a posting is being prepared): `p` must then
// be dropped without running. `inUse` (optional) tells, under the lock,
// whether a candidate number is already in the books; such numbers are
// skipped (Posting::takeNumber).
std::optional<std::string> takeDocumentNumber(datastore::Session& s, datastore::Posting& p, std::string_view code,
                                              const std::function<bool(const std::string&)>& inUse = {});

// ACTUALDOC(code): takes the current number for good and advances the
// sequence; XNUMERO := the number ("" when refused, see above).
std::optional<std::string> ACTUALDOC(datastore::Session& s, std::string_view code);

// The document name CHECKNUMDOC shows for a code ("Entrada de Inventario "
// for IE ...), "" for other codes.
std::string documentNameOf(std::string_view code);

// CHECKNUMDOC(code, previous): seeks code + MNUMERO in `trInv` (the
// screen's OrvTrInv) in order TipoNumero. A number already used sounds a
// short 3000 Hz tone, shows name + code + number + " ya emitida", puts
// `previous` back into MNUMERO and answers false. The order and record of
// `trInv` and the selected work area are left as they were.
bool CHECKNUMDOC(datastore::Session& s, tables::WorkArea& trInv, std::string_view code, const std::string& previous);

// The sequences screen's edit: NUM_INI of the current row of `nuDoc` :=
// `number` (refused when empty), written under the row lock (REC_LOCK).
// False when refused or not written (told to the user).
bool setSequenceNumber(datastore::Session& s, tables::WorkArea& nuDoc, const std::string& number);

}  // namespace orv::numbering
