// Amounts of money in Spanish words for cheques and vouchers (STRNUMEROS):
// upper-case words, "CON", the cents as a fraction of 100, padded with
// blanks to 160 characters.
#pragma once

#include <string>

#include "expr/value.h"

namespace orv::expr {
class Runtime;
}

namespace orv::numbering {

// STRNUMEROS(amount). Amounts are rounded to cents; a negative amount is
// written as "MENOS " and its absolute value. Raises expr::Error for amounts
// of 100,000,000,000 or more, which the eleven integer positions cannot hold.
std::string amountInWords(const expr::Number& amount);

// Registers STRNUMEROS in the runtime.
void registerAmountInWordsFunctions(expr::Runtime& rt);

}  // namespace orv::numbering
