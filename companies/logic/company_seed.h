// The first rows of a new company: its own row among the counterparties
// (DPTO "EMPR", CODIGO "00000000"), the document sequences and the
// income-statement plan of the templates "OrvNuDoc.dbf" and "OrvBalan.dbf"
// of the program directory, and the income-statement base (GENBASEPYG).
#pragma once

#include "companies/logic/company_form.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::companies {

// The own row's fields from the form (the row is current and locked).
tables::Status writeOwnRow(tables::WorkArea& clnt, const CompanyForm& form);
// Appends the own row to the selected company's OrvClnt.
tables::Status appendOwnRow(datastore::Session& s, const CompanyForm& form);

// Appends the rows of the program directory's template into the selected
// company's table (ORVNUDOC or ORVBALAN). When the template file is missing
// (or, for the sequences, holds no rows) the rows shipped with the program
// are written instead.
tables::Status seedFromTemplate(datastore::Session& s, const char* tableVar);

// GENBASEPYG through the runtime when it is registered (the income
// statement); nothing when it is not. Errors are logged.
void buildStatementBase(datastore::Session& s);

}  // namespace orv::companies
