// Terminal code, display name, identifier and the terminal's folder.
#include "shell/logic/terminal_identity.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "expr/utf8.h"
#include "shell/logic/ini_file.h"

namespace orv::shell {

namespace fs = std::filesystem;

// With an empty folder only the bare name is returned, so the path is then relative to the working
// directory. A folder that already ends in '/' gets no second one.
std::string joinPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string p = dir;
  if (p.back() != '/') p += '/';
  p += name;
  return p;
}

// An empty variable counts as unset, so the fixed path under /etc/orvanex is used.
std::string defaultSystemTerminalIni() {
  if (const char* env = std::getenv("ORVANEX_TERMINAL_INI"); env && *env) return env;
  return std::string("/etc/orvanex/") + kTerminalIniFile;
}

std::string SETTERMINAL(const TerminalIniLocations& where) {
  std::error_code ec;
  std::string file = joinPath(where.programDir, kTerminalIniFile);
  // The system file wins only when it exists. If it exists but lacks the key, the program
  // directory's file is not consulted.
  if (!where.systemFile.empty() && fs::exists(where.systemFile, ec)) file = where.systemFile;
  if (auto v = readIniValue(file, "main", "OrvContD"); v && !v->empty()) return *v;
  // A failed read and an empty value both end here.
  return " ";
}

std::string terminalDisplayName(std::string_view code) {
  if (expr::utf8::length(code) != 12) return "";
  // Example: "0TERMINAL001" gives "TERMINAL" + "." + "001" + "\", so the leading character is
  // dropped.
  return std::string(expr::utf8::sub(code, 1, 8)) + "." + std::string(expr::utf8::sub(code, 9, 3)) + "\\";
}

std::optional<std::string> terminalIdentifier(std::string_view code) {
  // Size and the point test count bytes, not characters.
  if (code.size() <= 2 || code.find('.') != std::string_view::npos) return std::nullopt;
  // Every byte must be a letter, digit, '_' or '-'. With exactly 12 such bytes the 8.3 form is
  // used.
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::nullopt;
  // Example: "abcdefghijkl" becomes "bcdefghi.jkl\", then "BCDEFGHI.JKL\" after upper-casing;
  // "caja1" becomes "CAJA1\".
  std::string id = code.size() == 12 ? terminalDisplayName(code) : std::string(code) + "\\";
  return expr::utf8::toUpper(id);
}

std::string terminalFolderName(std::string_view identifier) {
  // Only the first 12 bytes are kept. "TERMINAL.001\" becomes "TERMINAL.001", while a short one
  // like "CAJA1\" keeps its backslash until the next line drops it.
  std::string name(identifier.substr(0, 12));
  if (!name.empty() && name.back() == '\\') name.pop_back();
  return name;
}

bool prepareTerminalFolder(const std::string& programDir, std::string_view identifier) {
  std::error_code ec;
  std::string name(identifier);
  if (!name.empty() && name.back() == '\\') name.pop_back();
  fs::path dir = fs::path(joinPath(programDir, kTerminalFolder)) / name;
  // Creation errors are ignored and the directory test decides, so a folder that already exists
  // also gives true.
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

std::string machineName() {
  char name[256] = {};
  // The buffer is zeroed and one byte is held back, so the name stays terminated even if
  // gethostname cuts it short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string defaultTerminalCode(std::string_view machine) {
  std::string alnum;
  // Only ASCII letters and digits are kept, in upper case.
  for (char c : machine)
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
      alnum += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (alnum.empty()) return "0TERMINAL001";
  std::string name = alnum.substr(0, 8);
  name.resize(8, '0');
  // Trace "abcdefghi" (nine): the first eight are "ABCDEFGH" and the last three "GHI" overlap
  // them, giving "0ABCDEFGHGHI". Trace "pc-07": it gives "PC07", padded to "PC070000", then "001".
  return "0" + name + (alnum.size() > 8 ? alnum.substr(alnum.size() - 3) : std::string("001"));
}

bool writeTerminalCode(const std::string& programDir, std::string_view code) {
  // This always writes the program directory's file, even when SETTERMINAL read the system-wide
  // one.
  return writeIniValue(joinPath(programDir, kTerminalIniFile), "main", "OrvContD", code);
}

}  // namespace orv::shell
