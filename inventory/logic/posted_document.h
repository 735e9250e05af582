// What the details of a posted invoice share (sales and purchases): the
// document's lines loaded into the line buffer with their totals, and the
// card of its client or supplier.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

class LineBuffer;
struct BufferLine;

// The header record `recno` of a posted invoice made current; false, told,
// when the table is missing (null) or the record is gone or deleted (another
// workstation changed the books).
bool goToPostedHeader(datastore::Session& s, tables::WorkArea* headers, std::uint32_t recno);

// The totals of a posted invoice: G, the discount percent, D = round(G ×
// percent / 100, 2), N = G - D, V and N + V, all with 2 decimals but the
// percent.
struct PostedTotals {
  expr::Number gross, discountPercent, discount, net, vat, total;
};

// The lines of one posted invoice in the transactions (ORVTRINV, order
// TipoNumero): those of `type` + `number` for `party`.
struct PostedLines {
  std::string type;    // without trailing blanks
  std::string number;  // as stored
  std::string party;   // the client or supplier code, as stored
  expr::Date issued;
  expr::Number discountPercent;  // the document's discount, into each line's DSCTO
  // The field whose total gives the unit price (PRECI_TOT, COSTO_TOT).
  const char* totalField;
  // The line's cost is its own total (purchases) rather than COSTO_TOT.
  bool costIsTotal;
};

// How a walk over the lines of a posted invoice ended.
enum class PostedWalk { Done, NotOpened, SeekFailed, Stopped };

// Calls `each` on the transactions (ORVTRINV opened afresh, order
// TipoNumero) of `type` + `number` whose PROV_CLI is `party`, in order,
// until one returns false (Stopped).
PostedWalk walkPostedLines(datastore::Session& s, const std::string& type, const std::string& number,
                           const std::string& party, const std::function<bool(tables::WorkArea&)>& each);

// A buffer line from the current transaction `t`: PROV_CLI `party`,
// NO_PARTE, DESCRIP, CANTIDAD, IVA, BOD (trimmed), DSCTITEM, NUMERO
// `number`, FEC_TRA `issued`, and UNIDAD and CIVA of the product when
// `products` (order Codigo) has it.
BufferLine postedLine(const tables::WorkArea& t, const std::string& party, const std::string& number,
                      const expr::Date& issued, tables::WorkArea* products);

// Appends the lines to `buffer` (at its top afterwards) and sums their
// totals: PRECI_UNI = round(total / CANTIDAD / ((1 - DSCTO/100) × (1 -
// DSCTITEM/100)), 2), PRECI_TOT = round(PRECI_UNI × CANTIDAD × (1 -
// DSCTITEM/100), 2); G = Σ PRECI_TOT, V = Σ round(PRECI_TOT × IVA / 100 ×
// (1 - DSCTO/100), 2). False when the transactions do not open or a line is
// not appended.
bool loadPostedLines(datastore::Session& s, LineBuffer& buffer, const PostedLines& doc, PostedTotals& totals);

// A client or supplier as the prints show it.
struct PartyCard {
  std::string name, nit, address, phones, city;
};

// The card of `code` in ORVCLNT (alias prefix `prefix`, quiet); `missing` as
// the name, the rest blank, when the code is blank or not there.
PartyCard findPartyCard(datastore::Session& s, const std::string& code, const char* prefix, const char* missing);

// MCODIGO, MEMPRESA, MNIT, MDIRECCION, MTELEFONOS, MCIUDAD declared private.
void declarePartyCard(datastore::Session& s, const std::string& code, const PartyCard& card);

// NTOTFAC, NTOTDSC, NFACNET, NTOTIVA, NSUMFAC declared private.
void declarePostedTotals(datastore::Session& s, const PostedTotals& totals);

}  // namespace orv::inventory
