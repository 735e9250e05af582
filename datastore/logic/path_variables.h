// The process-wide path variables of the company tables (ORVCLNT, ORVCLNTX,
// ...): their list, PUBLIBASES and NOMBBASES. Each holds the path text the
// system uses, formed from G_CAMINO ("EMP00001\OrvClnt.dbf"), or a bare name
// for the installation-wide tables of the program directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::datastore {

struct Session;

struct TablePaths {
  const char* tableVar;     // "ORVCLNT"
  const char* tableFile;    // "OrvClnt.dbf"
  const char* indexVar;     // "ORVCLNTX", "" when the table has no index
  const char* indexFile;    // "OrvClntx.cdx"
  const char* structureKey; // "ORVCLNT.INI", "" when not maintained here
  bool inCompany;           // false: program directory
};

// Every table of the path variables, in the order of the structure pass
// (OrvClnt ... OrvEmisr, kbUsers), then OrvCompI and kbInfAd.
const std::vector<TablePaths>& tablePathList();
// The row of a table variable or structure key (case ignored); nullptr when none.
const TablePaths* findTablePaths(const std::string& varOrKey);

// The path texts of a row for the company folder `camino` ("EMP00001\").
std::string tablePathText(const TablePaths& t, const std::string& camino);
std::string indexPathText(const TablePaths& t, const std::string& camino);

// The index file of a table path text, in the table's folder ("EMP00001\OrvClnt.dbf"
// -> "EMP00001\OrvClntx.cdx"); "" for a table the list does not know or that has no index.
std::string indexBesideTable(std::string_view tablePath);

// Assigns every path variable from the current G_CAMINO.
void NOMBBASES(Session& s);
// Declares every path variable process-wide, then NOMBBASES.
void PUBLIBASES(Session& s);

}  // namespace orv::datastore
