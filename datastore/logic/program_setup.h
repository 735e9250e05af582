// First start of an installation: the structure catalogue ORVBASES.INI (one
// row per structure key, built from the catalogue shipped with the program)
// with its index OrvBases.cdx, the empty template tables named by the
// structure keys, and the template data tables OrvNuDoc.dbf and
// OrvBalan.dbf with their rows.
//
// Idempotent and never overwrites user data: files that exist are left as
// they are, except that catalogue rows the installed catalogue lacks (keys
// a newer program added) are appended. New files are built completely
// under a work folder and renamed into place, so a start that dies half-way
// never leaves half a catalogue or half a template.
#pragma once

#include "tables/status.h"

namespace orv::datastore {

struct Session;

tables::Status initializeProgramDirectory(Session& s);

}  // namespace orv::datastore
