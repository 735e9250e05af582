// Creating a table, or upgrading it in place when its stored structure
// differs from the definition (CREA_FIC), without ever losing it.
//
// The upgrade copies the live records into the work file TEMPORAL.DBF (and
// TEMPORAL.FPT) of the given folder, fields matched by name, and swaps it in
// by renames in an order where, at every instant, either the old table (with
// its memo file) or the new one is complete:
//
//   1. write the marker TEMPORAL.UPG ("building", the table and memo names), sync
//   2. build TEMPORAL.DBF/.FPT completely and sync them
//   3. mark "built" in TEMPORAL.UPG, sync
//   4. remove the table's index file (the new table's record numbers differ,
//      the index pass rebuilds it), rename the old table aside
//      (<table>.ant), then its memo (<memo>.ant)
//   5. rename TEMPORAL.DBF to the table, then TEMPORAL.FPT to the memo
//   6. delete the set-aside files, then the marker
//
// The old table is held open exclusively from the copy to the swap, so no
// other process writes to it meanwhile (another process holding it makes
// the upgrade wait, or fail when the user gives up, leaving it untouched).
// A process that dies part way leaves the marker; the next CREA_FIC in that
// folder, and the structure pass, call finishInterruptedUpgrade(), which
// throws the work files away while the marker says "building" and finishes
// steps 4 to 6 once it says "built".
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "datastore/logic/catalog_structures.h"
#include "tables/status.h"

namespace orv::datastore {

struct Session;

// A structure key ("ORVCLNT.INI") or a ready descriptor list.
using StructureSource = std::variant<std::string, std::vector<FieldDef>>;

// CREA_FIC(key or list, table path, folder): creates the table (empty) when
// missing; when its structure differs (IGUALEST), upgrades it as described
// above. Records marked deleted are not carried over. A value that no
// longer fits its field stops the upgrade (the old table stays as it was)
// with Invalid naming the record and the field. An upgraded table loses its
// index file (the index pass that follows every structure pass rebuilds it);
// a table that is created or left as it is keeps it.
tables::Status CREA_FIC(Session& s, const StructureSource& structure, std::string_view tablePath,
                        std::string_view folder);

// Completes or rolls back an upgrade interrupted in `folder` (a path text).
// Ok when there was nothing to do.
tables::Status finishInterruptedUpgrade(Session& s, std::string_view folder);

}  // namespace orv::datastore
