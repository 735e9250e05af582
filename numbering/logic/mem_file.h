// Memory files: a few named values kept in a small text file, such as the
// terminal's last company ("kbCamino.mem"), a terminal's point-of-sale
// settings in a company ("OrvParam.mem") and a company's VAT rates
// ("OrvIVA.mem"). Any subsystem may keep its values this way.
//
// Format (UTF-8 text, one value per line, lines end with "\n"):
//
//   ORVANEX-MEM 1
//   LPOSPRCIVA L T
//   LPOSBOD C "1"
//   IVA_A N 19.00
//   G_FECINI D 20260101
//   G_FECINI D
//
// The first line names the format and its version. Each following line is
// a name (letters, digits and "_", stored upper case), one blank, a type
// letter, and the value after one blank: C a text in double quotes (with the
// escapes \\ \" \n \r \t), N a decimal number with "." as separator (an
// optional "-"), D eight digits YYYYMMDD (nothing after the letter: the
// empty date), L "T" or "F". Blank lines are ignored. Names repeated later
// in the file replace earlier ones.
//
// Files are replaced as a whole: written to "<name>.tmp" beside them,
// synced, and renamed over the old file, so a reader sees either the old
// values or the new ones, never a half-written file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::expr {
class Runtime;
}

namespace orv::numbering {

using MemValues = std::vector<std::pair<std::string, expr::Value>>;

// The file's text. Invalid (naming the value) for a value of a kind the
// format does not hold (arrays, blocks, nil) or a malformed name.
tables::Result<std::string> formatMemFile(const MemValues& values);
// The values of a text; Corruption naming the line when it is malformed.
tables::Result<MemValues> parseMemFile(std::string_view text);

// Reading and writing whole files. readMemFile: NotFound when missing.
tables::Result<MemValues> readMemFile(const std::filesystem::path& path);
tables::Status writeMemFile(const std::filesystem::path& path, const MemValues& values);

// SAVE TO file: the named values `names` as they are now (undeclared ones are left out).
tables::Status saveMemVariables(const expr::Runtime& rt, const std::filesystem::path& path,
                                const std::vector<std::string>& names);
// RESTORE FROM file ADDITIVE: every value of the file becomes a process-wide
// value (assigned when it exists). NotFound when the file is missing;
// nothing is assigned when the file is malformed.
tables::Status restoreMemVariables(expr::Runtime& rt, const std::filesystem::path& path);

// The value of one name in a list (case ignored); nullptr when absent.
const expr::Value* findMemValue(const MemValues& values, std::string_view name);

}  // namespace orv::numbering
