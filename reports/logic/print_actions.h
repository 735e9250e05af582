// The print action table kbInfPr ("kbInfPr.Ini", a dBase table, index
// "kbInfPx1.cdx" with the tag "Posicion" on POSIC) and the register of
// additional reports kbInfAd ("kbInfAd.Ini", index "kbInfAx1.cdx" with
// "NomInf" on NOMINF), both in the program directory and shared by every
// workstation and company. Each is created, with its index, when missing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::reports {

struct PrintAction {
  std::string code;         // POSIC, five characters ("11001")
  std::string description;  // DESCRIPC
  std::string action;       // ACTION: an expression that yields the block to run
};

struct AdditionalReport {
  std::string name;         // NOMINF: library name without ".RPU"
  std::string description;  // DESCRIP
};

inline constexpr const char* kPrintActionFile = "kbInfPr.Ini";
inline constexpr const char* kPrintActionIndex = "kbInfPx1.cdx";
inline constexpr const char* kAdditionalFile = "kbInfAd.Ini";
inline constexpr const char* kAdditionalIndex = "kbInfAx1.cdx";

// The table and its index, created when missing.
tables::Status ensurePrintActionTable(datastore::Session& s);
tables::Status ensureAdditionalReports(datastore::Session& s);

// The first record whose POSIC equals the code (trailing blanks ignored).
tables::Result<std::optional<PrintAction>> findPrintAction(datastore::Session& s, const std::string& code);
tables::Result<std::vector<PrintAction>> printActions(datastore::Session& s);
tables::Result<std::vector<AdditionalReport>> additionalReports(datastore::Session& s);

// Appends the actions / reports whose code / name the table lacks; the
// user's rows are never changed. Returns how many were added.
tables::Result<int> addMissingPrintActions(datastore::Session& s, const std::vector<PrintAction>& actions);
tables::Result<int> addMissingAdditionalReports(datastore::Session& s, const std::vector<AdditionalReport>& reports);

}  // namespace orv::reports
