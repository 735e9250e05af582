// The shell's routines that are not screens, registered in the expression
// runtime under their own names so that scripts and print actions can call
// them: SETTERMINAL, GETSYSFONT, PONEELMENU, PUBLICAR, BUSNOMIN, BUSNOMIN2,
// BUSNOMDI, LIMPIAMEM, CHECKMIMEMORIA.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

// `s` must outlive the registrations.
void registerShellFunctions(datastore::Session& s);

}  // namespace orv::shell
