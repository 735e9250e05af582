// The routines that need a session (the work areas, the UI adapter, the
// program directory): every subsystem's non-screen routines and the
// posting journal's rebuilds. The GUI and every headless command that works
// on company data call this once after creating their Session, so scripts
// see the same routines in both.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::app {

// Registers the table functions, the data store's routines, the shell's,
// numbering's, companies' (with headless company screens; the GUI replaces
// them with its dialogs in registerAllScreens) and the accounts' routines
// and journal rebuilds. `s` must outlive the runtime's use of them.
void registerSessionFunctions(datastore::Session& s);

}  // namespace orv::app
