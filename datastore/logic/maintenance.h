// The general maintenance of a company and its three passes over the
// company tables: structures (INIBASES), pack (PACKBASES), indexes
// (INDEXBASES), with the single-table routines PACA and INDEXA.
//
// Each pass runs as one protected block: the first error ends the pass and
// the remaining tables are skipped. The error is not lost: it is recorded in
// the event log (Orvanex.log) and returned in the pass's outcome, and
// AUTOMANTEN shows one summary message when the whole maintenance has run.
//
// Indexes are never left stale: PACA removes a table's index file after
// packing it (record numbers change) and the index pass builds each index
// file under a temporary name and renames it into place when complete, so a
// maintenance that dies half-way leaves either a complete index or none
// (which the open routine reports), never a wrong one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::ui {
class Progress;
}

namespace orv::datastore {

struct Session;

struct PassOutcome {
  bool completed = true;
  std::string table;  // the table of the first error
  std::string error;
};

// INIBASES: CREA_FIC for every company table (steps 1, 3 ... 19 of 19),
// "Procesando " + the table path on the meter.
PassOutcome INIBASES(Session& s, ui::Progress& meter);
// PACKBASES: PACA for every indexed company table, "Compactando " + path.
PassOutcome PACKBASES(Session& s, ui::Progress& meter);
// INDEXBASES: every company table's index file rebuilt from the index
// definitions, tags in their order, "Reindexando " + path.
PassOutcome INDEXBASES(Session& s, ui::Progress& meter);

// PACA(tablePath): opens the table exclusively as "EL_ALIAS" (with the retry
// question), removes the records marked deleted (and their memo blocks),
// and removes the table's index file. False when the table was skipped.
bool PACA(Session& s, std::string_view tablePath);

// INDEXA(table, index, key, tag [, unique]): creates one tag (condition
// "!Deleted()") with the table open exclusively as "EL_FILE" (one attempt).
// Returns the error text, empty when the tag was created.
std::string INDEXA(Session& s, std::string_view tablePath, std::string_view indexPath, std::string_view keyExpression,
                   std::string_view tag, bool unique = false);

// AUTOMANTEN: asks "Proceder con Automantenimiento General ?", reserves the
// company (VERIFUSUA), completes postings left open, runs the three passes
// each in its progress dialog, releases the semaphore. True when it ran.
bool AUTOMANTEN(Session& s);

// The work of AUTOMANTEN once the selected company's semaphore is held (by
// the caller, who also checked the other terminals): postings left open
// completed, then the three passes each in its progress dialog, with the
// same messages. `ran` is false when open postings stopped it.
struct MaintenanceRun {
  bool ran = false;
  std::vector<std::string> errors;  // "table: error" per pass that stopped
};
MaintenanceRun runHeldMaintenance(Session& s);

}  // namespace orv::datastore
