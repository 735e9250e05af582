// The library manager's operations (MAKEKBFTE): include a script file
// being edited into the library (INCLUIR), write a library script out for
// editing (EXTRAER), and empty the library into the test folder (VACIAR).
// Scripts are edited as files in the test folder G_PRUEBA (".\Prueba"
// under the program directory); names are plain file names, matched
// without regard to case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "reports/logic/library_store.h"

namespace orv::datastore {
struct Session;
}

namespace orv::reports {

inline constexpr std::uint64_t kMinimumFreeBytes = 10ull * 1024 * 1024;

// The test folder: G_PRUEBA resolved under the program directory
// ("Prueba" when G_PRUEBA is unset); created when missing.
std::filesystem::path testFolder(datastore::Session& s);

// The library of the session's program directory; a busy library is
// waited for with the message "Sistema en uso en otra terminal ..." and
// "&Aceptar" (try again) / "&Cancelar".
LibraryStore sessionLibrary(datastore::Session& s);

// INCLUIR(name): the file "PRUEBA\" + name goes into the library (in the
// place of an entry of the same name, else at the end); the file is
// erased once the library holds it. "El formato " + name + " no existe"
// when there is no such file. True when included.
bool INCLUIR(datastore::Session& s, const std::string& name);

// EXTRAER(name): the library's text of `name` written to "PRUEBA\" + name.
// "El formato " + name + " no existe" when the library lacks it.
bool EXTRAER(datastore::Session& s, const std::string& name);

// VACIAR(): after "Desea continuar ?", every script is written to the test
// folder (runs of three line ends collapsed to two, trailing line ends
// removed, trimmed) and only then is the library emptied. Refused with
// "Espacio insuficiente " + free space when `minimumFree` bytes or less
// are free. The bytes written ("Espacio consumido=" is shown); nullopt
// when declined or refused.
std::optional<std::uint64_t> VACIAR(datastore::Session& s, std::uint64_t minimumFree = kMinimumFreeBytes);

// The text VACIAR writes for a script.
std::string tidyScriptText(std::string text);

// "999,999,999,999" for a byte count, leading blanks removed.
std::string groupedNumber(std::uint64_t n);

}  // namespace orv::reports
