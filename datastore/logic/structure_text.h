// Reading a structure text of the catalogue ({{"CODIGO","C",8,0},...}) the
// way the system reads it: the whole text evaluated as one array literal by
// the expression language, or, for a text of 498 characters or more, one
// descriptor at a time (each step evaluates the text from the character
// after the opening brace or comma up to and including the next "}", and
// drops what it read). Both readings give the same list.
//
// A catalogue is a file anyone with access to the folder can edit, so only a
// plain literal is handed to the evaluator: braces, commas, numbers, blanks
// and quoted texts. Anything else (a function call, a variable) is refused
// before evaluation.
#pragma once

#include <string_view>
#include <vector>

#include "datastore/logic/catalog_structures.h"
#include "expr/runtime.h"
#include "tables/status.h"

namespace orv::datastore {

inline constexpr std::size_t kLongStructureText = 498;

// Chooses the reading by length. Invalid (with what is wrong) for a text
// that is not a well-formed descriptor list.
tables::Result<std::vector<FieldDef>> readStructureText(expr::Runtime& rt, std::string_view text);

// The two readings, for tests and callers that need one of them.
tables::Result<std::vector<FieldDef>> readWholeStructureText(expr::Runtime& rt, std::string_view text);
tables::Result<std::vector<FieldDef>> readStructureTextByDescriptor(expr::Runtime& rt, std::string_view text);

// True when the text holds only braces, commas, numbers, blanks and quoted texts.
bool isPlainLiteral(std::string_view text);

}  // namespace orv::datastore
