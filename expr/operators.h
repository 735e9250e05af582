// The operators of the language on values: arithmetic (numbers, dates and
// the text "+" and "-"), comparisons with the xBase text rules, and "$".
// Errors are raised with the operator's position.
#pragma once

#include "expr/ast.h"

namespace orv::expr {

Value applyBinary(ast::BinOp op, const Value& a, const Value& b, int pos);
// a + b where `a` may be consumed (texts are appended in place).
void addInto(Value& a, const Value& b, int pos);
const char* opSymbol(ast::BinOp op);

}  // namespace orv::expr
