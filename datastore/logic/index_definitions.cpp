/*
 * Holds every index tag of the system as two constant lists, each built once on first use and
 * handed out by reference. Company tables are written one row per table, with the file, structure
 * key, location and meter step their tags share. buildCompany flattens these rows into one
 * IndexDef per tag and numbers the tags from 1 within each table. The other files are written tag
 * by tag, with an explicit order and builder. companyIndexesOf filters the company list by table
 * stem, ignoring case, and keeps the list's order.
 */
#include "datastore/logic/index_definitions.h"

#include <cctype>

namespace orv::datastore {

namespace {

// One tag of a company table: its name and key expression, stored exactly as written.
struct TagRow {
  const char* tag;
  const char* key;
};

// One company table with the values all its tags share; step is copied into each of its IndexDefs.
struct TableTags {
  const char* table;
  const char* indexFile;
  const char* structureKey;
  const char* where;
  int step;
  std::vector<TagRow> tags;
};

// The row order here is the order companyIndexDefinitions hands out, from OrvClnt through
// OrvEmisr.
std::vector<IndexDef> buildCompany() {
  const std::vector<TableTags> tables = {
      {"OrvClnt", "OrvClntx.cdx", "ORVCLNT.INI", "empresa", 1,
       {{"Codigo", "CODIGO"},
        {"Empresa", "EMPRESA"},
        {"Represent", "REPRESENT"},
        {"Nit", "NIT"},
        {"DepCodi", "DPTO+CODIGO"},
        {"DepEmpr", "DPTO+EMPRESA"},
        {"DepRepr", "DPTO+REPRESENT"},
        {"DepNit", "DPTO+NIT"}}},
      {"OrvProd", "OrvProdx.cdx", "ORVPROD.INI", "empresa", 3,
       {{"Codigo", "NO_PARTE"}, {"Descrip", "DESCRIP"}, {"CodBarras", "BARRAS"}}},
      {"OrvLinea", "OrvLinex.cdx", "ORVLINEA.INI", "empresa", 4,
       {{"OrdLinea", "ORDL"}, {"DescripL", "DESCRIP"}}},
      {"OrvTrCmp", "OrvTrCmx.cdx", "ORVTRCMP.INI", "empresa", 5,
       {{"TipoNumero", "TIPO+NUMERO"},
        {"EmCmpTipo", "dtos(EMISION)+TIPO"},
        {"NumTipo", "NUMERO+TIPO"},
        {"FecEmisi", "dtos(EMISION)"},
        {"Numero", "NUMERO"},
        {"CodiTNum", "PROVEED+NUMERO"}}},
      {"OrvTrVts", "OrvTrVtx.cdx", "ORVTRVTS.INI", "empresa", 6,
       {{"TipoNumero", "TIPO+NUMERO"},
        {"EmVtaTipo", "dtos(EMISION)+TIPO"},
        {"NumTipo", "NUMERO+TIPO"},
        {"FecEmisi", "dtos(EMISION)"},
        {"Numero", "NUMERO"},
        {"Tipo", "TIPO"},
        {"TipoEmVta", "TIPO+dtos(EMISION)"},
        {"CodiTNum", "CLIENTE+NUMERO"}}},
      {"OrvTrInv", "OrvTrInx.cdx", "ORVTRINV.INI", "empresa", 7,
       {{"TipoNumero", "TIPO+NUMERO"},
        {"ProvCli", "PROV_CLI"},
        {"TipNumPart", "TIPO+NUMERO+NO_PARTE"},
        {"ProdFecTra", "NO_PARTE+dtos(FEC_TRA)"},
        {"FecTra", "dtos(FEC_TRA)"},
        {"FecTraTipo", "dtos(FEC_TRA)+TIPO"},
        {"Control1", "NO_PARTE+dtos(FEC_TRA)+FEC_SYS+HOR_SYS"},
        {"Control2", "NO_PARTE+dtos(FEC_TRA)+BOD"},
        {"NumTipo", "NUMERO+TIPO"}}},
      {"OrvTrPag", "OrvTrPx1.cdx", "ORVTRPAG.INI", "empresa", 8,
       {{"CodiProv", "CODIGO"},
        {"CodiNum", "CODIGO+NUMERO"},
        {"CodiFecEmi", "CODIGO+dtos(EMISION)"},
        {"FecEmi", "dtos(EMISION)"},
        {"TipCodiNum", "TIP+CODIGO+NUMERO"},
        {"FecVence", "dtos(VENCE)"},
        {"CodiComprb", "CODIGO+COMPROBA"}}},
      {"OrvTrCob", "OrvTrCx1.cdx", "ORVTRCOB.INI", "empresa", 9,
       {{"CodiClie", "CODIGO"},
        {"CodiNum", "CODIGO+NUMERO"},
        {"CodiFecEmi", "CODIGO+dtos(EMISION)"},
        {"FecEmi", "dtos(EMISION)"},
        {"TipCodiNum", "TIP+CODIGO+NUMERO"},
        {"FecVence", "dtos(VENCE)"},
        {"CodiComprb", "CODIGO+COMPROBA"}}},
      {"OrvAcPag", "OrvAcPx1.cdx", "ORVACPAG.INI", "empresa", 10, {{"AcCodProv", "CODIGO"}}},
      {"OrvAcCob", "OrvAcCx1.cdx", "ORVACCOB.INI", "empresa", 11, {{"AcCodClie", "CODIGO"}}},
      {"OrvAcInv", "OrvAcIx1.cdx", "ORVACINV.INI", "empresa", 12, {{"AcNoParte", "NO_PARTE"}}},
      {"OrvPrPrv", "OrvPrPvx.cdx", "ORVPRPRV.INI", "empresa", 13,
       {{"ProvProd", "PROV_CLI+NO_PARTE"}, {"CodProd", "NO_PARTE"}}},
      {"OrvNuDoc", "OrvNuDox.cdx", "ORVNUDOC.INI", "empresa", 14, {{"DescripDoc", "DESCRIP"}}},
      {"OrvBalan", "OrvBlncx.cdx", "ORVBALAN.INI", "empresa", 15, {{"Tipo", "TIPO"}}},
      {"OrvAcPyG", "OrvAcPGx.cdx", "ORVACPYG.INI", "empresa", 16, {{"Tipo", "TIPO"}}},
      {"OrvFrmPg", "OrvFrmPx.cdx", "ORVFRMPG.INI", "empresa", 17, {{"Cajero", "CAJERO"}}},
      {"OrvEmisr", "OrvEmisx.cdx", "ORVEMISR.INI", "programa", 18,
       {{"TipEmis", "TIPO+EMISOR"}, {"Emisor", "EMISOR"}}},
  };
  std::vector<IndexDef> out;
  for (const TableTags& t : tables) {
    // order restarts for each table and is pre-incremented, so OrvClnt's "Codigo" gets 1 and
    // "DepNit" 8, and OrvProd's "Codigo" gets 1 again.
    int order = 0;
    // Every company tag gets kNotDeleted as its condition and an empty builtBy.
    for (const TagRow& r : t.tags)
      out.push_back({t.table, t.indexFile, ++order, r.tag, r.key, kNotDeleted, t.structureKey, t.where,
                     t.step, ""});
  }
  return out;
}

// Builds one IndexDef for a non-company file; step is fixed at 0 and the order is whatever the
// caller passes.
IndexDef other(const char* table, const char* indexFile, int order, const char* tag, const char* key,
               const char* condition, const char* structureKey, const char* where, const char* builtBy) {
  return {table, indexFile, order, tag, key, condition, structureKey, where, 0, builtBy};
}

// Orders are written out, not counted, so two rows can share a file and an order, as the first two
// OrvBufCh rows do. The first ContEmpr row, on ContEmx1.cdx, is the only one in this list with an
// empty condition.
std::vector<IndexDef> buildOther() {
  return {
      other("ORVBASES", "OrvBases.cdx", 1, "Archivo", "ARCHIVO", kNotDeleted, "ORVBASES.EST", "programa",
            "first use of the structure catalogue"),
      other("ContEmpr", "ContEmx1.cdx", 1, "ContEmpr", "CodEmpr", "", "CONTEMPR.EST", "programa",
            "first use of the company register"),
      other("Saclaves", "Saclavx1.cdx", 1, "Nombre", "NOMBRE", kNotDeleted, "SACLAVES.INI", "programa",
            "user editor (temporary)"),
      other("BuffPsw", "BuffPsx1.cdx", 1, "Nombre", "NOMBRE", kNotDeleted, "BUFFPSW.INI", "programa",
            "user editor (temporary)"),
      other("ContEmpr", "KBctlx1.cdx", 1, "camino", "CAMINO", kNotDeleted, "CONTEMPR.EST", "programa",
            "user editor's company picker (temporary)"),
      other("OrvBufFc", "OrvBufIx.cdx", 1, "TipoNum", "TIPO+NUMERO", kNotDeleted, "ORVBUFFC.INI", "terminal",
            "document line buffer reset"),
      other("OrvBufCh", "OrvBufCx.cdx", 1, "CODIGO", "CODIGO", kNotDeleted, "ORVBUFCH.INI", "terminal",
            "cheque register (rebuilt at each opening)"),
      other("OrvBufCh", "OrvBufCx.cdx", 1, "CODIGONUME", "CODIGO+NUMERO", kNotDeleted, "ORVBUFCH.INI",
            "terminal", "cheque chronology (rebuilt at each opening)"),
      other("OrvBufCh", "OrvBufCx.cdx", 2, "VENCEBANC", "dtos(VENCE)+BANCO", kNotDeleted, "ORVBUFCH.INI",
            "terminal", "cheque chronology (rebuilt at each opening)"),
      other("OrvCompI", "OrvCmpIx.cdx", 1, "CodArtFin", "CODART", kNotDeleted, "ORVCOMPI.INI", "empresa",
            "component editor and production orders"),
      other("kbProduc", "kbProdx1.cdx", 1, "Orden_Prod", "ORDEN_PROD", kNotDeleted, "KBPRODUC.INI", "empresa",
            "production orders, when missing"),
      other("OrvPdInv", "OrvPdInx.cdx", 1, "TipoNum", "TIPO+NUMERO", kNotDeleted, "ORVPDINV.INI", "terminal",
            "production orders (scratch movements)"),
      other("kbFuente", "kbFuente.cdx", 1, "Nombre", "NOMBRE", kNotDeleted, "KBFUENTE.INI", "programa",
            "script runner when missing; library manager after an include"),
      other("kbInfPr", "kbInfPx1.cdx", 1, "Posicion", "POSIC", kNotDeleted, "KBINFPR.EST", "programa",
            "print action table editor, when missing"),
      other("kbInfAd", "kbInfAx1.cdx", 1, "NomInf", "NOMINF", kNotDeleted, "KBINFAD.EST", "programa",
            "additional reports register"),
  };
}

// Compares byte by byte after toupper, once the lengths match. The unsigned char cast keeps
// toupper defined for bytes above 127. For example, "orvclnt" matches "OrvClnt", but "OrvClnt "
// does not.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// Built on the first call; later calls return the same vector.
const std::vector<IndexDef>& companyIndexDefinitions() {
  static const std::vector<IndexDef> defs = buildCompany();
  return defs;
}

// Built on the first call; later calls return the same vector.
const std::vector<IndexDef>& otherIndexDefinitions() {
  static const std::vector<IndexDef> defs = buildOther();
  return defs;
}

// Returns copies, and an unknown stem gives an empty vector. For example, "orvprod" returns the
// three OrvProd tags, with orders 1 to 3.
std::vector<IndexDef> companyIndexesOf(std::string_view table) {
  std::vector<IndexDef> out;
  for (const IndexDef& d : companyIndexDefinitions())
    if (sameText(d.table, table)) out.push_back(d);
  return out;
}

}  // namespace orv::datastore
