// The logged-in user's rows and company folders.
#include "shell/logic/user_authorisation.h"

#include <algorithm>

#include "datastore/logic/session.h"
#include "expr/utf8.h"
#include "shell/logic/login.h"
#include "shell/logic/users_table.h"

namespace orv::shell {
namespace {

// Only blanks are trimmed. A folder that is empty or all blanks gives "", so a blank CAMINO
// matches an empty folder.
std::string folderKey(const std::string& folder) {
  std::size_t b = folder.find_first_not_of(' ');
  std::size_t e = folder.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : expr::utf8::toUpper(folder.substr(b, e - b + 1));
}

}  // namespace

tables::Result<CompanyAuthorisation> authoriseCompany(datastore::Session& s, const std::string& folder) {
  auto users = readUsers(s.ws, s.programDir.string(), "CONTROLC");
  // A failed read is passed back unchanged and no rights are assumed.
  if (!users) return users.status();
  CompanyAuthorisation result;
  // An empty table is reported as noUsers rather than as not authorised.
  if (users->empty()) {
    result.noUsers = true;
    return result;
  }
  const std::vector<std::string> mine = loggedFingerprints(s.rt);
  const std::string wanted = folderKey(folder);
  for (const auto& u : *users) {
    if (folderKey(u.camino) != wanted) continue;
    // A row is the user's when the fingerprint of its stored credential is among the session's
    // fingerprints. The first row with the folder and a matching fingerprint decides, and later
    // rows are ignored.
    if (std::find(mine.begin(), mine.end(), u.fingerprint()) == mine.end()) continue;
    result.rights = u.rights();
    break;
  }
  return result;
}

}  // namespace orv::shell
