// The xBase table functions of scripts (DBUSEAREA, DBSKIP, FIELDGET, RLOCK,
// ...), registered in the expression language over one Workspace.
#pragma once

namespace orv::expr {
class Runtime;
}

namespace orv::tables {

class Workspace;

// Registers every table function in `rt` over `ws`; `ws` must outlive the
// registrations. Failures to open, write or build raise expr::Error with the
// engine's message; lock attempts (RLOCK, FLOCK, DBAPPEND) answer .F. instead.
void registerTableFunctions(expr::Runtime& rt, Workspace& ws);

}  // namespace orv::tables
