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

// Writes the code into the program directory's OrvContD.INI.
bool writeTerminalCode(const std::string& programDir, std::string_view code);

// The path of a file in a folder, '/' added when missing.
std::string joinPath(const std::string& dir, std::string_view name);

}  // namespace orv::shell
