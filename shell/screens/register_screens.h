// The shell's routines in the expression runtime, by their own names:
// USUARIOS (the user and rights editor), MICALENDAR (the calendar; returns
// the date), KBCONTRA (the lookup for a variable: KBCONTRA("MCODIGO")),
// KBEDCTRA2 (the grid editor "Componentes" over the current work area),
// plus the non-screen routines of the shell (shell_functions.h). Also
// installs the program-wide F4 lookup on input fields.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

// REQUIRES: a QApplication exists; `s` outlives it.
void registerShellScreens(datastore::Session& s);

}  // namespace orv::shell
