// The months of the income statement: the column prefixes of the concept
// and generated-row tables ("Ene_" ... "Dic_", followed by "PG" for the
// statement or "FC" for the cash flow), the names the screens and prints
// show, and the statement's notion of today.
#pragma once

#include <string>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

inline constexpr int kMonths = 12;

enum class Column { Statement, CashFlow };  // "PG" / "FC"

// "Ene_" ... "Dic_" for 1 ... 12; "" outside.
const char* monthPrefix(int month);
// "ENE_PG", "DIC_FC": the month column of a concept row (field names are
// compared without case, as the tables do).
std::string monthColumn(int month, Column c);
// "PG" / "FC".
const char* columnSuffix(Column c);
// "ENERO" ... "DICIEMBRE" (month boxes), "Enero" ... "Diciembre" (grid
// headings), "Ene" ... "Dic" (graph categories); "" outside 1 ... 12.
const char* monthUpper(int month);
const char* monthTitle(int month);
const char* monthShort(int month);
// The month of an upper-case or title-case name ("MARZO", "Marzo"); 0 when none.
int monthOfName(const std::string& name);

// Today as the session's clock says (tests fix it).
expr::Date today(datastore::Session& s);
// The first and last day of a month.
expr::Date firstDay(int year, int month);
expr::Date lastDay(int year, int month);

}  // namespace orv::statement
