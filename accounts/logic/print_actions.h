// Running a print action of the accounts ("11001" ... "11008") through the
// print action dispatcher CENTROIMPR, reached by name in the runtime. While
// no dispatcher is registered the user sees what the dispatcher shows for
// an action it does not know: "NO encontrada".
#pragma once

#include <string>

namespace orv::datastore {
struct Session;
}

namespace orv::accounts {

inline constexpr const char* kActionNotFound = "NO encontrada";

// True when the action ran. A run-time error of the action is shown as an
// "Error....." message.
bool runPrintAction(datastore::Session& s, const std::string& code);

}  // namespace orv::accounts
