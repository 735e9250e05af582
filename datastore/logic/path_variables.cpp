// The path variables of the tables: list, PUBLIBASES, NOMBBASES.
#include "datastore/logic/path_variables.h"

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"

namespace orv::datastore {

// Built once on the first call and returned by reference for the rest of the process. Rows with an
// empty indexVar or indexFile have no index, and rows with an empty structureKey can be found only
// by their variable.
const std::vector<TablePaths>& tablePathList() {
  static const std::vector<TablePaths> list = {
      {"ORVCLNT", "OrvClnt.dbf", "ORVCLNTX", "OrvClntx.cdx", "ORVCLNT.INI", true},
      {"ORVPROD", "OrvProd.dbf", "ORVPRODX", "OrvProdx.cdx", "ORVPROD.INI", true},
      {"ORVLINEA", "OrvLinea.dbf", "ORVLINEX", "OrvLinex.cdx", "ORVLINEA.INI", true},
      {"ORVTRCMP", "OrvTrCmp.dbf", "ORVTRCMX", "OrvTrCmx.cdx", "ORVTRCMP.INI", true},
      {"ORVTRVTS", "OrvTrVts.dbf", "ORVTRVTX", "OrvTrVtx.cdx", "ORVTRVTS.INI", true},
      {"ORVTRINV", "OrvTrInv.dbf", "ORVTRINX", "OrvTrInx.cdx", "ORVTRINV.INI", true},
      {"ORVTRPAG", "OrvTrPag.dbf", "ORVTRPX1", "OrvTrPx1.cdx", "ORVTRPAG.INI", true},
      {"ORVTRCOB", "OrvTrCob.dbf", "ORVTRCX1", "OrvTrCx1.cdx", "ORVTRCOB.INI", true},
      {"ORVACPAG", "OrvAcPag.dbf", "ORVACPX1", "OrvAcPx1.cdx", "ORVACPAG.INI", true},
      {"ORVACCOB", "OrvAcCob.dbf", "ORVACCX1", "OrvAcCx1.cdx", "ORVACCOB.INI", true},
      {"ORVACINV", "OrvAcInv.dbf", "ORVACIX1", "OrvAcIx1.cdx", "ORVACINV.INI", true},
      {"ORVPRPRV", "OrvPrPrv.dbf", "ORVPRPVX", "OrvPrPvx.cdx", "ORVPRPRV.INI", true},
      {"ORVNUDOC", "OrvNuDoc.dbf", "ORVNUDOX", "OrvNuDox.cdx", "ORVNUDOC.INI", true},
      {"ORVBALAN", "OrvBalan.dbf", "ORVBLNCX", "OrvBlncx.cdx", "ORVBALAN.INI", true},
      {"ORVACPYG", "OrvAcPyG.dbf", "ORVACPGX", "OrvAcPGx.cdx", "ORVACPYG.INI", true},
      {"ORVFRMPG", "OrvFrmPg.dbf", "ORVFRMPX", "OrvFrmPx.cdx", "ORVFRMPG.INI", true},
      {"ORVEMISR", "OrvEmisr.dbf", "ORVEMISX", "OrvEmisx.cdx", "ORVEMISR.INI", false},
      {"KBUSERS", "kbUsers.dbf", "", "", "KBUSERS.INI", true},
      {"ORVCOMPI", "OrvCompI.dbf", "ORVCMPIX", "OrvCmpIx.cdx", "", true},
      {"KBINFAD", "kbInfAd.Ini", "KBINFAX1", "kbInfAx1.cdx", "", false},
  };
  return list;
}

// Returns the first row in list order whose variable or non-empty structure key equals the text,
// ignoring case; for example, "orvprod.ini" finds the ORVPROD row.
const TablePaths* findTablePaths(const std::string& varOrKey) {
  for (const TablePaths& t : tablePathList())
    if (equalsIgnoreCase(t.tableVar, varOrKey) || (*t.structureKey && equalsIgnoreCase(t.structureKey, varOrKey)))
      return &t;
  return nullptr;
}

// `camino` is prefixed as given, so it must end in its separator: "EMP00001\" + "OrvClnt.dbf".
// Rows outside the company get the bare file name, and `camino` is ignored.
std::string tablePathText(const TablePaths& t, const std::string& camino) {
  return (t.inCompany ? camino : std::string()) + t.tableFile;
}

// Empty for a row without an index file. Otherwise it follows the same prefix rule as the table
// text.
std::string indexPathText(const TablePaths& t, const std::string& camino) {
  if (!*t.indexFile) return {};
  return (t.inCompany ? camino : std::string()) + t.indexFile;
}

// Splits at the last "\" or "/", compares only the file part (ignoring case), and keeps the folder
// text exactly as written: "emp1/orvclnt.dbf" gives "emp1/OrvClntx.cdx", and a bare name gives the
// bare index name.
std::string indexBesideTable(std::string_view tablePath) {
  const std::size_t cut = tablePath.find_last_of("\\/");
  const std::string_view file = cut == std::string_view::npos ? tablePath : tablePath.substr(cut + 1);
  for (const TablePaths& t : tablePathList()) {
    if (!equalsIgnoreCase(t.tableFile, file) || !*t.indexFile) continue;
    return std::string(tablePath.substr(0, tablePath.size() - file.size())) + t.indexFile;
  }
  return {};
}

// Every table variable is set, but an index variable only where the row names one. Rows outside
// the company take bare names whatever the company folder is.
void NOMBBASES(Session& s) {
  const std::string camino = s.companyFolder();
  for (const TablePaths& t : tablePathList()) {
    s.rt.vars().set(t.tableVar, expr::Value(tablePathText(t, camino)));
    if (*t.indexVar) s.rt.vars().set(t.indexVar, expr::Value(indexPathText(t, camino)));
  }
}

// Each variable is first declared public with an empty text, then filled by NOMBBASES from the
// current company folder.
void PUBLIBASES(Session& s) {
  for (const TablePaths& t : tablePathList()) {
    s.rt.vars().declarePublic(t.tableVar, expr::Value(std::string()));
    if (*t.indexVar) s.rt.vars().declarePublic(t.indexVar, expr::Value(std::string()));
  }
  NOMBBASES(s);
}

}  // namespace orv::datastore
