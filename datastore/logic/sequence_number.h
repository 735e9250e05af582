// Document numbers of the sequences (OrvNuDoc): the successor rule of the
// number texts and the look-up of a sequence row by its code. The posting
// journal takes numbers through these; the numbering screens use the same
// rule.
#pragma once

#include <string>
#include <string_view>

namespace orv::tables {
class WorkArea;
}

namespace orv::datastore {

// The successor of a number text by `step`: "" gives "00000000"; a text
// ending in a non-digit gets that character moved by `step` (A12B -> A12C);
// otherwise the digit tail moves by `step`, written with leading zeros in
// its width (00000099 -> 00000100, FV-0099 -> FV-0100). The result is padded
// with blanks to the length of the argument. A tail that overflows its width
// grows by a digit (99999999 -> 100000000); one that would go below zero stays 0.
std::string sequenceSuccessor(std::string_view number, int step = 1);

// Positions `seq` (the sequence table, any order) on the first row, in
// physical order, whose T_DOCUM begins with `code`; false when none does.
bool findSequenceRow(tables::WorkArea& seq, std::string_view code);

}  // namespace orv::datastore
