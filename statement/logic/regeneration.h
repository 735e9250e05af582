// The regeneration of the generated rows (GENBASEPYG): the five rows of
// OrvAcPyG ("VENTAS" "1P", "VENTAS CONTADO" "1F", "COBROS" "1F",
// "COSTO VENTAS" "2P", "PAGOS/COMPRAS CONTADO" "2F"), with the month
// columns "Ene_PG" ... "Dic_PG" of one calendar year, computed from the
// posted transactions.
//
// The sums are made in memory in one indexed pass over each source table
// (transaction_sums.h). Then, holding the lock of the whole OrvAcPyG table
// (waited for as long as it takes), the rows are written as one posting of
// the journal: when the table holds exactly the five rows their changed
// months are rewritten in place, otherwise every row is deleted and the five
// are appended afresh. Two workstations regenerating at once therefore
// write one after the other, never interleaving deletions and appends, and
// a regeneration cut short is completed by the journal's recovery. Readers
// of the rows (readGeneratedRows) take the same lock for the moment they
// read, so they never see half a regeneration.
//
// Only the tables the regeneration opens itself are closed when it ends.
#pragma once

#include <string>
#include <vector>

#include "statement/logic/transaction_sums.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

// The named value holding the year of the last regeneration of this process.
inline constexpr const char* kYearVariable = "NANOPYG";

struct GeneratedRowData {
  std::string name;  // trimmed
  std::string tipo;
  MonthAmounts months;  // the "PG" columns
};

struct RegenerationOutcome {
  tables::Status status;
  int year = 0;
  TransactionSums sums;
  bool written = false;     // a posting ran (false when the rows already held these figures)
  bool inPlace = false;     // the five rows were rewritten rather than replaced
};

// The regeneration for `year` without its window.
RegenerationOutcome regenerate(datastore::Session& s, int year, const SumProgress& progress = {});

// GENBASEPYG: the window "Procesando datos" with "Procesando información.
// Por favor espere" and its bar while it runs; `year` 0 is today's year.
// Sets NANOPYG to the year. A failure is shown ("Error....."). True when the
// rows hold the year's figures.
bool GENBASEPYG(datastore::Session& s, int year = 0);

// The generated rows as stored: the first row of each of the five concepts,
// in the table's "Tipo" order; read under the table's lock.
tables::Result<std::vector<GeneratedRowData>> readGeneratedRows(datastore::Session& s);

}  // namespace orv::statement
