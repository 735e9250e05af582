// Field buffers: one process-wide named value per field of the table a
// screen edits, named "M" + field name (MCODIGO), and the structure they
// were made from in the named value _ME. INIC_VAR fills them blank,
// IGUAL_VAR from the current record, REPL_VAR writes them back under the
// record lock, LIB_VAR releases them.
//
// _ME is made from the current table when it does not exist or holds
// nothing; screens that prepare buffers for several tables set it to
// nothing (nil or an empty text) after each table, so the buffers of the
// tables coexist (a field name present in two tables shares one buffer).
#pragma once

#include <vector>

#include "datastore/logic/catalog_structures.h"

namespace orv::datastore {

struct Session;

// Declares the buffers of the current table: character blanks of the
// width, numeric 0 (with the field's decimals), the empty date, .F., and one
// blank for a memo.
void INIC_VAR(Session& s);
// Declares the buffers with the current record's values.
void IGUAL_VAR(Session& s);
// Waits silently for the record lock, stores every buffer named in _ME that
// exists into its field (nothing at end of file, or for a field the current
// table lacks), writes and releases the locks.
void REPL_VAR(Session& s);
// Releases the buffers of every non-memo field of _ME (memo buffers stay).
void LIB_VAR(Session& s);

// The structure in _ME (made from the current table when it holds nothing).
std::vector<FieldDef> bufferStructure(Session& s);

}  // namespace orv::datastore
