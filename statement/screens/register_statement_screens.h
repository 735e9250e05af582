// Registration of the income statement's screens: BROWSECTSBAL,
// CUENTASPYG, ESTADIPYG, the print dialogs IMPREPYG1 / IMPREPYG2 (called
// without arguments; with them they print as the headless routines do),
// GRAPHPYG1 / GRAPHPYG2 (a window with the graph of the lines a script
// passes) and the statistical graph windows of report definitions.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

void registerStatementScreens(datastore::Session& s);

}  // namespace orv::statement
