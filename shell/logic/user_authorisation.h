// Whether the logged-in user may work in a company folder, and with which
// rights: the company selection asks this after each pick. The user's rows
// are found again through the fingerprints kept at log-in (the typed code
// itself is not kept).
#pragma once

#include <optional>
#include <string>

#include "shell/logic/rights.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

struct CompanyAuthorisation {
  bool noUsers = false;  // an empty users table: no check, every entry allowed
  // The rights of the user's row for the folder; nullopt when the user has
  // no row for it ("Usuario NO autorizado para esta Empresa").
  std::optional<UserRights> rights;

  bool authorised() const { return noUsers || rights.has_value(); }
};

// Reads the users table (alias "CONTROLC", shared) and looks for a row of
// the logged-in user whose CAMINO (trimmed, upper case) equals `folder`
// (trimmed, upper case, e.g. "EMP00001\").
tables::Result<CompanyAuthorisation> authoriseCompany(datastore::Session& s, const std::string& folder);

}  // namespace orv::shell
