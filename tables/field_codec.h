// Values of the expression language <-> the bytes of one field of a record.
// Text crosses as UTF-8 in values and Windows-1252 in the record; numbers
// are exact decimals rounded half away from zero to the field's decimals.
// Memo fields hold a block pointer only: the work area reads and writes
// their text through the memo file.
#pragma once

#include <string>
#include <string_view>

#include "expr/value.h"
#include "tables/dbf_format.h"

namespace orv::tables {

// The value of a non-memo field. Corruption (naming `path`, the field) when
// the stored bytes are not a value of the field's type.
Result<expr::Value> decodeField(const FieldLayout& f, std::string_view record, const std::string& path);

// Stores `v` into a C, N, D or L field of `record`. Invalid, naming the
// field, when the value's type does not match, a number is too wide for the
// field, or a text holds a character Windows-1252 cannot store. Text longer
// than the field is cut to its width (the xBase rule).
Status encodeField(const FieldLayout& f, const expr::Value& v, std::string& record);

// The value of a blank field: blanks of the width, 0, the empty date, .F., "" for memos.
expr::Value blankValue(const FieldDescriptor& d);

// UTF-8 text -> Windows-1252 bytes for field `name`; Invalid naming the field.
Result<std::string> textToField(std::string_view utf8, const std::string& name);

}  // namespace orv::tables
