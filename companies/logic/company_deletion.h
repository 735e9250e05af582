// Deleting a company: the dialog's routine (ELIMEMPR), one deletion
// (BORRAEMPR) and the removal of one subfolder (ELISUBDIR).
//
// A company is deleted only when no other terminal works in it: the check
// of the terminal activity table and the company's semaphore (VERIFUSUA)
// come first, and the semaphore is held until the folder is gone, so no
// terminal can enter the company meanwhile. Only a folder named "EMP" +
// five digits directly inside the installation is ever removed; symbolic
// links inside it are removed, never followed.
#pragma once

#include <filesystem>
#include <string>

#include "companies/logic/company_register.h"

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class CompanyScreens;

enum class Deletion { Deleted, DeletedSelected, Cancelled, Refused };

// ELISUBDIR(folder, name): empties and removes the subfolder `name` of
// `folder` ("." and ".." are never touched). False when something stayed.
bool ELISUBDIR(const std::filesystem::path& folder, const std::string& name);

// BORRAEMPR(company): the warning tones and the question "Seguro desea
// eliminar la empresa  "<name>" ?"; then the reservation, the register row
// (deleted and packed; `control` is the register open exclusively) and the
// folder with everything in it.
Deletion BORRAEMPR(datastore::Session& s, tables::WorkArea& control, const CompanyRow& company);

// ELIMEMPR: the deletion dialog over the register (open exclusively). When
// the selected company was deleted, "Debe seleccionar una empresa" and the
// full company selection follow.
void ELIMEMPR(datastore::Session& s, CompanyScreens& screens);

}  // namespace orv::companies
