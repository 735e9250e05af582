// AVARIMPPYG and the statement's print actions.
#include "statement/logic/print_choices.h"

#include <algorithm>

#include "accounts/logic/print_actions.h"
#include "datastore/logic/session.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/statement_months.h"

namespace orv::statement {

using expr::Value;

// The choices are stored as the array {first, destination, copies, cancelled}, and storedChoices
// reads them back by these same positions, so the two must keep the same order.
void storeChoices(datastore::Session& s, const PrintChoices& c) {
  s.rt.vars().set(kChoicesVariable,
                  Value::array({c.first, Value(static_cast<std::int64_t>(c.destination)),
                                Value(static_cast<std::int64_t>(c.copies)), Value(c.cancelled)}));
}

PrintChoices storedChoices(datastore::Session& s) {
  PrintChoices c;
  const Value* v = s.rt.vars().find(kChoicesVariable);
  // If AVARIMPPYG is unset or is not an array, the defaults come back: an empty first, destination
  // 1, copies 1, not cancelled. Each element is checked for position and type on its own, so a
  // short or mistyped array keeps the defaults only for what it lacks.
  if (!v || !v->isArray()) return c;
  const expr::Array& a = *v->array();
  if (a.size() > 0) c.first = a[0];
  if (a.size() > 1 && a[1].isNumber()) c.destination = static_cast<int>(a[1].number().toInt());
  if (a.size() > 2 && a[2].isNumber()) c.copies = static_cast<int>(a[2].number().toInt());
  if (a.size() > 3 && a[3].isLogical()) c.cancelled = a[3].logical();
  return c;
}

// This reads, changes and writes back, so the month or option, destination and copies of the last
// dialog are kept and only the flag changes.
void cancelPrint(datastore::Session& s) {
  PrintChoices c = storedChoices(s);
  c.cancelled = true;
  storeChoices(s, c);
}

namespace {

// The choices and the year are set before the action runs, so the report definitions it runs can
// read both.
bool run(datastore::Session& s, const PrintChoices& c, int year, const char* action) {
  storeChoices(s, c);
  s.rt.vars().set(kYearVariable, Value(static_cast<std::int64_t>(year)));
  return accounts::runPrintAction(s, action);
}

// For example, 0 copies becomes 1 and 12000 becomes 9999.
int clampedCopies(int copies) { return std::clamp(copies, 1, 9999); }

}  // namespace

bool printMonthly(datastore::Session& s, int month, int destination, int copies) {
  PrintChoices c;
  c.first = Value(monthUpper(month));
  // Any destination other than 2 becomes 1, the screen; for example, 0 or 3 gives 1.
  c.destination = destination == 2 ? 2 : 1;
  c.copies = clampedCopies(copies);
  return run(s, c, today(s).year(), kMonthlyAction);
}

bool printAnnual(datastore::Session& s, int option, int year, int destination, int copies) {
  PrintChoices c;
  // Any option other than 2 becomes 1, the income statement.
  c.first = Value(static_cast<std::int64_t>(option == 2 ? 2 : 1));
  c.destination = destination == 2 ? 2 : 1;
  c.copies = clampedCopies(copies);
  return run(s, c, year, kAnnualAction);
}

}  // namespace orv::statement
