// The type-ordered record writer AREG and the duplicate-key check CHKDUP.
//
// AREG places values by type and position, not by name: the n-th character
// value goes into the n-th character field, the n-th date into the n-th
// date field, and so on; memo fields never receive a value (a text value,
// memo or not, is a character value). The field order of every table
// written this way is therefore part of its format.
#pragma once

#include <string>
#include <vector>

#include "expr/value.h"

namespace orv::datastore {

struct Session;

// The values of an AREG argument as a list: a list as it is; an alias (text
// longer than one character): the current values of that work area in its
// field order; a one-letter prefix: the named values prefix + field name of
// the current table's fields that have one, in field order.
std::vector<expr::Value> aregList(Session& s, const expr::Value& arg);

// AREG(values [, keepRecord]): appends a blank record (keepRecord false) or
// overwrites the current one, waits silently for its lock, stores the
// values by type order, writes and releases the locks. False when there is
// no table, the record could not be added, or a value did not fit (shown).
bool AREG(Session& s, const std::vector<expr::Value>& values, bool keepRecord = false);

// The field each value goes to under the type-order rule ("" for a value
// with no field left), for a structure given as (name, type) pairs.
std::vector<std::string> typeOrderTargets(const std::vector<std::pair<std::string, char>>& fields,
                                          const std::vector<expr::Value>& values);

// CHKDUP(key, label): seeks `key` in the controlling order of the current
// work area; a duplicate is a found record when LREG is -1 or the found
// record is not record LREG: then label + " ya existe" (PARE) and false.
// Returns to the record it started from in every case.
bool CHKDUP(Session& s, const expr::Value& key, const std::string& label);
// DUPLICA(): the test of CHKDUP on the current position (after a seek).
bool DUPLICA(Session& s);

}  // namespace orv::datastore
