// The company routines registered in the expression runtime under their
// own names: the screens SELEEMPR0, DATOSEMPR, DUPLIEMPR, ELIMEMPR (what the
// menu dispatches), and SELEEMPR, EMPTY_EMPR, PUTDATEMPR, INIARC, HACEPRUEBA,
// COPYFILES, DUPLIFILES, LLENAACUMUL, ELISUBDIR. The screens they show are
// `screens`: the Qt screens in the program, HeadlessCompanyScreens in tests
// and headless runs. Registering again (with other screens) replaces them.
#pragma once

#include <memory>

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class CompanyScreens;

// `s` must outlive the registrations; the runtime keeps `screens` alive.
void registerCompanyFunctions(datastore::Session& s, std::shared_ptr<CompanyScreens> screens);

// The same with the headless screens over the session's Ui.
void registerCompanyFunctions(datastore::Session& s);

}  // namespace orv::companies
