// Names of scripts and of the files they live in: the library key (upper
// case, with its extension, at most 12 characters), the file being edited
// under the test folder ("PRUEBA\" + name), the ".KB" files of the program
// directory, and the cache name of the runner. A name that could lead
// outside those folders (a path separator, a drive, "..", a control
// character) is refused with a message that says why.
#pragma once

#include <string>
#include <string_view>

#include "tables/status.h"

namespace orv::reports {

inline constexpr std::size_t kLibraryNameWidth = 12;

struct ScriptName {
  std::string name;       // upper case, trimmed, "." added when it had none: "FACTURA.", "CLIENTES.RPO"
  std::string base;       // without a trailing dot: "FACTURA", "CLIENTES.RPO" (the library key)
  std::string cacheName;  // "V" + first 3 characters + first character of the extension
  bool programFile = false;  // holds ".KB": a file of the program directory
};

// Invalid (with a Spanish message) for a name that is not a plain file
// name. An empty name is valid and finds nothing.
tables::Result<ScriptName> parseScriptName(std::string_view raw);

// Whether a text is a plain file name: no "/", "\", ":", control
// characters, and not "." or "..".
bool isPlainFileName(std::string_view name);

// The message for a refused name.
std::string badNameMessage(std::string_view name);

}  // namespace orv::reports
