// The companies a user may be given in the user editor (SELECAMINO): the
// rows of the company register "ContEmpr.Ini" in folder order, read shared
// under the alias "Emp". Before any company exists the register may be
// missing: the list is then empty.
#pragma once

#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

struct CompanyChoice {
  std::string empresa;  // trimmed
  std::string camino;   // trimmed, "EMP00001"
};

tables::Result<std::vector<CompanyChoice>> companyChoices(datastore::Session& s);

// The folder as a user row keeps it: with its trailing backslash.
std::string userFolder(const CompanyChoice& c);

}  // namespace orv::shell
