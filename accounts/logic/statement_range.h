// The date range of the account statement: its label and the dates the
// range dialog (SELEFILTR2) starts from.
#pragma once

#include <string>
#include <utility>

#include "expr/value.h"

namespace orv::accounts {

// "Enero" ... "Diciembre"; "" for 0 or a month out of range.
std::string monthName(int month);

// "[" + month/year of `first` + " a " + month/year of `last` + "]",
// e.g. "[Enero/2024 a Marzo/2024]"; "[Sin movimiento]" when both are empty.
std::string rangeLabel(expr::Date first, expr::Date last);

// The dates the dialog proposes: both empty give today twice; an empty
// first gives today; an empty last gives the first.
std::pair<expr::Date, expr::Date> proposedRange(expr::Date first, expr::Date last, expr::Date today);

// The filter of the movements shown: first <= EMISION <= last.
std::string rangeFilter(expr::Date first, expr::Date last);

}  // namespace orv::accounts
