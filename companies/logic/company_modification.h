// Modifying the selected company: loading its own counterparty row and its
// register row into the form (MODIEMPR) and saving them back (GRABAEMPR,
// mode "M").
#pragma once

#include <optional>

#include "companies/logic/company_form.h"

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class CompanyScreens;

std::optional<CompanyForm> MODIEMPR(datastore::Session& s);

// The register row (under REC_LOCK), the title and the own row "00000000"
// (under REC_LOCK; "Código de Empresa no encontrado" when it is missing).
// REQUIRES: the form was checked (name and tax identifier present).
bool saveModifiedCompany(datastore::Session& s, CompanyScreens& screens, CompanyForm& form);

}  // namespace orv::companies
