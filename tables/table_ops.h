// Operations on table files that need no work area: creating a table from a
// structure, converting values between field types when appending from
// another table.
#pragma once

#include <string>
#include <vector>

#include "expr/value.h"
#include "tables/dbf_format.h"

namespace orv::tables {

// Creates an empty table (0x03, or 0xF5 with an empty .fpt when it has memo
// fields), replacing an existing one that no other process has open (Busy
// otherwise). Invalid for a bad structure (names, types, widths).
Status createTable(const std::string& path, const std::vector<FieldDescriptor>& fields);

// A value from a field of another table made fit for field `to`: the same
// kind passes as it is; text goes into numbers, dates and logicals by
// reading it, anything goes into text by writing it. nil when there is no
// sensible conversion (the field stays blank).
expr::Value convertForField(const expr::Value& v, const FieldDescriptor& to);

}  // namespace orv::tables
