// The parser: tokens -> syntax tree, by recursive descent with the xBase
// operator precedence (lowest first): assignment, .OR., .AND., .NOT.,
// relational, additive, multiplicative, power, unary, postfix. Every parse
// function starts with the grammar rule it implements.
#pragma once

#include <memory>
#include <string_view>

#include "expr/ast.h"

namespace orv::expr {

// Raises expr::Error (Spanish message, 1-based position) on a syntax error.
std::shared_ptr<ast::Program> parseProgram(std::string_view text);

}  // namespace orv::expr
