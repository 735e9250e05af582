// Creating and selecting the accounts tests' company.
#include "test_books.h"

#include <stdexcept>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "tables/work_area.h"

namespace orv::accounts::testing {

// An empty terminal leaves USERTERMIN empty instead of a lone backslash; PUBLIBASES then derives
// the session's path variables from these two values, so both must be set before it runs.
void selectCompany(datastore::Session& s, const std::string& terminal) {
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value(terminal.empty() ? std::string() : terminal + "\\"));
  datastore::PUBLIBASES(s);
}

// The steps depend on their order: the program directory comes first, the terminal folder must
// exist before the company is selected, and INIBASES creates the tables that INDEXBASES then
// indexes.
void createCompany(datastore::Session& s) {
  tables::Status st = datastore::initializeProgramDirectory(s);
  if (!st) throw std::runtime_error("installation: " + st.toString());
  std::filesystem::create_directories(s.programDir / "EMP00001" / "TERMINAL.001");
  selectCompany(s, "TERMINAL.001");
  SilentMeter meter;
  datastore::PassOutcome a = datastore::INIBASES(s, meter);
  datastore::PassOutcome b = datastore::INDEXBASES(s, meter);
  // Both passes run before either outcome is checked, so the message joins the two error texts.
  if (!a.completed || !b.completed) throw std::runtime_error("company tables: " + a.error + b.error);
  const std::string alias = datastore::GETNEWALIAS(s, "NuDc");
  // Opens the company's sequence table, named by ORVNUDOC with its index from ORVNUDOX, and copies
  // in the installation's rows. The commit runs only when the copy succeeded, and the alias is
  // closed before any throw.
  auto seq = datastore::openTable(
      s, {alias, s.rt.vars().get("ORVNUDOC").text(), false, {s.rt.vars().get("ORVNUDOX").text()}, false});
  if (!seq) throw std::runtime_error("OrvNuDoc: " + seq.status().toString());
  auto copied = (*seq)->appendFrom((s.programDir / "OrvNuDoc.dbf").string());
  st = copied ? (*seq)->commit() : copied.status();
  s.ws.close(alias);
  if (!st) throw std::runtime_error("OrvNuDoc rows: " + st.toString());
}

// The target is removed first, so no file from an earlier run stays mixed with the copy.
void copyInstallation(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

void freshDirectory(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
}

}  // namespace orv::accounts::testing
