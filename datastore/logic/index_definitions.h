// Every index tag of the system as data: the company tables' tags in the
// order the index pass builds them, and the tags of the other files, each
// built by the routine that owns its file.
//
// Plain data and tiny accessors; depends on the standard library only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::datastore {

inline constexpr const char* kNotDeleted = "!Deleted()";

struct IndexDef {
  std::string table;          // table stem as the system writes it, e.g. "OrvClnt"
  std::string indexFile;      // e.g. "OrvClntx.cdx"
  int order = 0;              // the tag's order number inside its index file (1-based)
  std::string tag;            // e.g. "Codigo"
  std::string keyExpression;  // exactly as defined, e.g. "DPTO+CODIGO", "dtos(EMISION)+TIPO"
  std::string condition;      // "!Deleted()", or empty for a tag built without condition
  std::string structureKey;   // catalogue key of the indexed table, e.g. "ORVCLNT.INI"
  std::string where;          // "empresa", "programa" or "terminal"
  int step = 0;               // meter step of the maintenance passes (company tables), else 0
  std::string builtBy;        // who builds the file (other files); empty for company tables
};

// The tags of the company tables, table by table in the order of the index
// pass (OrvClnt, OrvProd, ... OrvEmisr), each table's tags in creation order.
const std::vector<IndexDef>& companyIndexDefinitions();

// The tags of the other files: the structure catalogue, company register,
// user editor, line buffer, cheque work file, components, production orders,
// script library and report tables.
const std::vector<IndexDef>& otherIndexDefinitions();

// The company tags of one table stem (case ignored), in creation order.
std::vector<IndexDef> companyIndexesOf(std::string_view table);

}  // namespace orv::datastore
