// The statement's prints: the choices the print dialogs leave in the public
// value AVARIMPPYG for the report definitions, and the print actions they
// run through CENTROIMPR: "21001" the monthly statement, "21002" the
// annual one.
//
//   monthly (IMPREPYG1): {month name ("MARZO"), destination, copies, cancelled}
//   annual  (IMPREPYG2): {statement option (1 PyG, 2 cash flow), destination, copies, cancelled}
//
// Destination 1 is the screen (preview), 2 the printer; the copies count
// matters for the printer only. NANOPYG holds the statement's year when an
// action runs.
#pragma once

#include <string>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

inline constexpr const char* kChoicesVariable = "AVARIMPPYG";
inline constexpr const char* kMonthlyAction = "21001";
inline constexpr const char* kAnnualAction = "21002";

struct PrintChoices {
  expr::Value first;  // the month name or the statement option
  int destination = 1;
  int copies = 1;
  bool cancelled = false;
};

void storeChoices(datastore::Session& s, const PrintChoices& c);
// What AVARIMPPYG holds (defaults for what it does not).
PrintChoices storedChoices(datastore::Session& s);
// Marks the last choices cancelled (a dialog left without printing).
void cancelPrint(datastore::Session& s);

// The "&Imprimir" of the two dialogs: stores the choices (not cancelled),
// sets NANOPYG and runs the action. True when the action ran.
bool printMonthly(datastore::Session& s, int month, int destination, int copies);
bool printAnnual(datastore::Session& s, int option, int year, int destination, int copies);

}  // namespace orv::statement
