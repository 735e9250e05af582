// Numbers and values as text the xBase way: STR, STRZERO, VAL, and the plain
// display of any value (what a script runner prints).
#pragma once

#include <string>
#include <string_view>

#include "expr/value.h"

namespace orv::expr {

// STR(n [, len [, dec]]): right-aligned in `len` characters (default 10
// integer positions plus the decimals) with `dec` decimals (default: the
// number's own when no length is given, else 0), rounded half away from
// zero; asterisks when it does not fit. Negative arguments mean "not given".
std::string strNumber(const Number& n, int len = -1, int dec = -1);
// STRZERO: STR with leading zeros ("-005" for -5 in 4).
std::string strZero(const Number& n, int len = -1, int dec = -1);
// VAL: leading blanks, sign, digits and decimals up to the first other
// character; 0 for a text without digits. Decimals read become the scale.
Number valText(std::string_view s);
// Text, trimmed number, "dd-mm-yyyy", .T./.F., NIL, {...}, the block's source.
std::string displayText(const Value& v);

}  // namespace orv::expr
