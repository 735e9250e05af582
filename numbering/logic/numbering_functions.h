// The numbering routines that are not screens, registered in the expression
// runtime under their own names so that scripts and print actions call
// them: SIG_DOC, INICIDOC, ACTUALDOC, ALERTDOC, CHECKNUMDOC (STRNUMEROS is
// registered with the standard functions, amount_words.h).
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::numbering {

// `s` must outlive the registrations.
void registerNumberingFunctions(datastore::Session& s);

}  // namespace orv::numbering
