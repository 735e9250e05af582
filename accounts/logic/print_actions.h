// Running a print action of the accounts ("11001" ... "11008") through the
// print action dispatcher CENTROIMPR, reached by name in the runtime. While
// no dispatcher is registered the user sees what the dispatcher shows for
// an action it does not know: "NO encontrada".
#pragma once

#include <string>

namespace orv::datastore {
struct Session;
}

namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

inline constexpr const char* kActionNotFound = "NO encontrada";

// DATADICCLI's rule: the voucher of a movement is printed ("11007") unless
// its COMPROBA begins with "FE", "FC", "CE" or "CC" (invoices).
bool printsVoucher(const std::string& comproba);
// DATADICCLI over the current movement of `movements`: true when printed.
bool DATADICCLI(datastore::Session& s, tables::WorkArea& movements);

// True when the action printed (CENTROIMPR's answer). A run-time error of
// the action is shown as an "Error....." message.
bool runPrintAction(datastore::Session& s, const std::string& code);

}  // namespace orv::accounts
