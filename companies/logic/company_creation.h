// Creating a company and modifying the selected one: the routine behind the
// menu entries "&Iniciar" and "&Modificar" (DATOSEMPR), the form's save
// (GRABAEMPR), loading the selected company into the form (MODIEMPR), and
// building the new company's tables (INIARC).
//
// A new company appears in the register only when it is complete: its
// folder is made first (the folder is what reserves the code between
// terminals creating at the same time), then its tables and indexes, its
// own counterparty row "00000000", the template sequences and
// income-statement plan, the income-statement base (GENBASEPYG when that
// routine is registered), and last its register row. When a step fails the
// folder is removed again and the previous selection stays.
#pragma once

#include <optional>

#include "companies/logic/company_form.h"

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class CompanyScreens;

// DATOSEMPR(mode): 'I' creates a company (it becomes the working company),
// 'M' modifies the selected one (refused while another terminal works in
// it). True when the form saved.
bool DATOSEMPR(datastore::Session& s, CompanyScreens& screens, char mode);

// The form of a new company with code `code` ("00008"): folder EMP00008,
// start date today, everything else blank.
CompanyForm newCompanyForm(const std::string& code);

// GRABAEMPR(mode, fields): false (told, nothing saved) when the name or
// the tax identifier is empty, the new folder exists or cannot be made, or
// a step of the creation fails.
bool GRABAEMPR(datastore::Session& s, CompanyScreens& screens, char mode, CompanyForm& form);

// CREAEMPRESA: a new company without the form, for scripts and the command
// line: the next free code and folder, the given values (the name and the
// tax identifier at least; the start date today when empty), then the
// form's save (GRABAEMPR 'I'): folder, tables, seeded sequences and
// income-statement plan, register row; it becomes the working company.
// The folder ("EMP00001"); nullopt when nothing was created (told).
std::optional<std::string> CREAEMPRESA(datastore::Session& s, CompanyScreens& screens, CompanyForm values);

// INIARC: the structure pass and the index pass over the selected
// company's tables, each under "Procesando datos..." / "Por favor espere".
// False (with the reason in `error`) when a pass stopped.
bool INIARC(datastore::Session& s, std::string* error = nullptr);

}  // namespace orv::companies
