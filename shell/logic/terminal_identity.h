// The identity of this workstation: the terminal code of "OrvContD.INI"
// (section "main", key "OrvContD"), the name the message bar shows (USERBAR)
// and the identifier that names the terminal's folders and its row in each
// company's activity table (USERTERMIN).
//
//   code "0TERMINAL001" -> USERBAR "TERMINAL.001\", USERTERMIN "TERMINAL.001\"
//   code "caja1"        -> USERBAR "",              USERTERMIN "CAJA1\"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::shell {

inline constexpr const char* kTerminalIniFile = "OrvContD.INI";
inline constexpr const char* kTerminalFolder = "GENERCLA";

// Where the terminal code is looked for: the system-wide file first (it
// takes the place the root of drive C: had), then the program directory's.
struct TerminalIniLocations {
  std::string systemFile;   // e.g. "/etc/orvanex/OrvContD.INI"; empty: none
  std::string programDir;   // the program directory (with or without a trailing '/')
};

// The system-wide location: $ORVANEX_TERMINAL_INI when set, else
// /etc/orvanex/OrvContD.INI.
std::string defaultSystemTerminalIni();

// SETTERMINAL: the code from the first file that exists, " " (one blank)
// when the key is missing there or neither file exists.
std::string SETTERMINAL(const TerminalIniLocations& where);

// USERBAR: for a 12-character code, characters 2 to 9, ".", characters 10
// to 12 and a backslash; "" for any other length.
std::string terminalDisplayName(std::string_view code);

// USERTERMIN: the code (in the 8.3 form when it has 12 characters), upper
// case, with a trailing backslash; nullopt when the code has two characters
// or fewer, contains a point, or holds a character that cannot stand in a
// folder name (only letters, digits, "_" and "-" are taken).
std::optional<std::string> terminalIdentifier(std::string_view code);

// The identifier as a folder name: the first 12 characters without the
// backslash ("TERMINAL.001").
std::string terminalFolderName(std::string_view identifier);

// Creates GENERCLA/<identifier without its backslash> in the program
// directory when missing.
// False when it could not be created.
bool prepareTerminalFolder(const std::string& programDir, std::string_view identifier);

// The name of this machine (its host name), "" when unknown.
std::string machineName();

// The terminal code proposed on the first start, formed from a machine
// name: "0", then its first eight letters and digits in upper case (filled
// with "0" when fewer), then its last three letters and digits when it has
// more than eight, else "001". Twelve characters, so that the message bar
// shows a name: "caja1" -> "0CAJA1000001" (CAJA1000.001), "contabilidad-pc3"
// -> "0CONTABILPC3" (CONTABIL.PC3); "0TERMINAL001" for a name without
// letters or digits.
std::string defaultTerminalCode(std::string_view machine);

// The texts of the terminal code prompt: on the first start of the program
// on this workstation (no code yet), and after a code that is not usable.
inline constexpr const char* kFirstStartTitle = "Primer inicio en esta terminal";
inline constexpr const char* kFirstStartPrompt =
    "Este es el primer inicio del programa en esta terminal.;"
    "Cada estación de trabajo se identifica con un código propio, que se guarda en el archivo OrvContD.INI.;"
    "Se propone un código formado con el nombre de este equipo: pulse Enter para aceptarlo o escriba otro.;;"
    "Con 12 caracteres (por ejemplo 0TERMINAL001) la barra de mensajes muestra el nombre de la terminal "
    "(TERMINAL.001); otros largos también sirven, pero no muestran nombre.;;"
    "Código de esta terminal (letras y números):";
inline constexpr const char* kTerminalCodeTitle = "Identificación de la Terminal";
inline constexpr const char* kTerminalCodePrompt =
    "Con 12 caracteres (por ejemplo 0TERMINAL001) la barra de mensajes muestra el nombre de la terminal "
    "(TERMINAL.001); otros largos también sirven, pero no muestran nombre.;;"
    "Código de esta terminal (letras y números):";

// Writes the code into the program directory's OrvContD.INI.
bool writeTerminalCode(const std::string& programDir, std::string_view code);

// The path of a file in a folder, '/' added when missing.
std::string joinPath(const std::string& dir, std::string_view name);

}  // namespace orv::shell
