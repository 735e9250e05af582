// Completing postings left open by a process that died (the reader side of
// the posting journal; docs/posting-journal.md has the rules).
//
// For each journal of the company whose lock is free, in this order:
//   1. each sequence number it took: when NUM_INI still holds that number,
//      advance it past it (the dead process had not);
//   2. each table it appends to: every intended row is looked for, by its
//      complete intended values (derived fields aside), among the records
//      after the count noted in the journal, deleted ones included; rows not
//      there are appended; a record left blank by the dead append is marked
//      deleted; the index keys of the found rows are put back if missing;
//   3. each rewrite: the fields that still hold the before-image get the
//      after-image (a field someone changed since is left alone); each
//      deletion: the record is marked deleted if it still holds its
//      before-image;
//   4. each touched accumulator row is rebuilt from its movements by the
//      routine registered for its kind;
//   5. the journal is removed.
// Every step is idempotent: a recovery that dies is simply run again.
// Postings of other workstations are never undone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "datastore/logic/journal_file.h"
#include "tables/status.h"

namespace orv::datastore {

struct Session;

struct RecoveryReport {
  int completed = 0;   // journals completed and removed
  int running = 0;     // held by a live posting (or another recovery): left alone
  int failed = 0;      // could not be completed now: left for the next time
  std::vector<std::string> lines;  // one line per journal looked at
};

// Recovers the open journals of the selected company (G_CAMINO). Shows
// "Hay contabilizaciones pendientes ..." when one could not be completed.
// Called by the company selection and by the maintenance.
RecoveryReport recoverOpenPostings(Session& s);
// Recovers the open journals of the company folder `camino` ("EMP00001\"),
// without messages. G_CAMINO and the path variables are switched to the
// company for the rebuilds and put back afterwards.
RecoveryReport recoverCompanyPostings(Session& s, const std::string& camino);
// Completes one journal this process holds and removes it.
tables::Status recoverHeldJournal(Session& s, JournalFile& journal);

// One line per journal of the company folder: the file, its posting,
// terminal, process, time, numbers and size, and whether it is held
// ("en curso"), open ("pendiente") or damaged ("dañado").
std::vector<std::string> listCompanyJournals(Session& s, const std::string& camino);

}  // namespace orv::datastore

namespace orv::datastore {

// The numbers of sequence `code` in table `table` (program-relative text)
// that the journals of the company folder own (trimmed).
std::vector<std::string> claimedSequenceNumbers(Session& s, const std::filesystem::path& companyDir,
                                                const std::string& code, const std::string& table);

}  // namespace orv::datastore
