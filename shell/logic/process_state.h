// The process-wide state every screen shares (PUBLICAR): the named values
// of the runtime with their initial values, and the rights catalogue.
#pragma once

#include <string>

namespace orv::expr {
class Runtime;
}

namespace orv::shell {

struct ProcessStateOptions {
  std::string defaultPrinter;  // CLAIMPRES
};

// Declares and initialises the process-wide values, then PONEELMENU.
void PUBLICAR(expr::Runtime& rt, const ProcessStateOptions& options = {});

// GETSYSFONT: the font name every screen uses.
const char* GETSYSFONT();

}  // namespace orv::shell
