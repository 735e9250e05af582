// The successor of a document number text (SIG_DOC), with the limits a
// sequence must respect: a number never wraps onto an earlier one.
//
// The counting rule itself is the data store's (datastore::sequenceSuccessor,
// which the posting journal uses when it advances a sequence), so numbers
// are formed one way everywhere:
//
//   "00000099" -> "00000100"     "FV-0099" -> "FV-0100"     "A12B" -> "A12C"
//   "123     " -> "124     "     ""        -> "00000000"    step -1: "00000010" -> "00000009"
//
// On top of it, this refuses what would repeat or lose a number:
// - digits that run out of their width widen into the blank padding on the
//   right when the text has some ("999     " -> "1000    "); a text with no
//   room left ("99999999" in an 8-character field) has no successor;
// - counting below zero (step -1 from "00000000") has no result;
// - a last letter moved outside the printable ASCII characters has none.
#pragma once

#include <string>
#include <string_view>

namespace orv::numbering {

struct Successor {
  bool ok = false;
  std::string number;   // valid when ok
  std::string problem;  // why there is none (Spanish, for the user), when !ok
};

// SIG_DOC(number, step).
Successor nextDocumentNumber(std::string_view number, int step = 1);

}  // namespace orv::numbering
