// The rows an installation ships in its template data tables, which seed
// every new company: the document sequences ("OrvNuDoc.dbf") and the
// income-statement concept plan ("OrvBalan.dbf"), both in the program
// directory.
//
// Plain data and tiny accessors; depends on the standard library only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::datastore {

// One row: (field name, value as text) pairs. Fields not listed start blank
// (numerics 0). Character values are given without padding; numbers are
// written with a point as decimal separator.
using TemplateRow = std::vector<std::pair<std::string, std::string>>;

struct TemplateTable {
  std::string fileName;      // "OrvNuDoc.dbf", in the program directory
  std::string structureKey;  // catalogue key of its structure, "ORVNUDOC.INI"
  std::vector<TemplateRow> rows;
};

// One row per document sequence: FV, FP, CI, CE, IE, IS, IT, IA, OP.
const TemplateTable& nuDocTemplate();

// The initial plan of income ("I") and expense ("O") concepts, all months 0.
const TemplateTable& balanTemplate();

// Both templates, sequences first.
const std::vector<TemplateTable>& templateTables();

// The value of a field in a row (name compared ignoring case), or empty.
std::string templateValue(const TemplateRow& row, std::string_view field);

}  // namespace orv::datastore
