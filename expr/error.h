// The one way errors leave the language: raise() throws expr::Error with a
// Spanish message and the 1-based character position of the fault (0 when
// the code raising it does not know the position; the evaluator then adds
// the position of the call or operator that was running).
#pragma once

#include <string>

namespace orv::expr {

[[noreturn]] void raise(std::string message, int position = 0);

// Upper limits that keep every input within memory and stack.
inline constexpr std::size_t kMaxTextBytes = 16u << 20;     // one text value
inline constexpr std::size_t kMaxArrayLength = 1u << 20;    // elements of one array

// Raises "Cadena demasiado larga" when a text of `bytes` would exceed the limit.
void checkTextSize(std::size_t bytes);

}  // namespace orv::expr
