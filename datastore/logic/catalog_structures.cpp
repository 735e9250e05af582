/*
 * Builds the structure catalogue once and serves it read-only. Small field makers and shared field
 * groups compose each table's field list. formatStructureText turns each list into descriptor
 * text, and builtinCatalog caches the rows in a function-local static. findCatalogEntry normalises
 * a key with upperTrimmed and scans the rows. StructureReader reverses the formatter, so
 * catalogFields gets each row's fields back by parsing the stored text. recordLength sizes a
 * record from the widths.
 */
#include "datastore/logic/catalog_structures.h"

#include <cctype>
#include <stdexcept>

namespace orv::datastore {

namespace {

// Widths chosen where the owning screens leave them open (docs/structures.md).
constexpr int kMoney = 16;        // -999,999,999,999.99
constexpr int kQtyLine = 12;      // quantity of one line, signed: -999,999,999.99
constexpr int kQtyTotal = 14;     // accumulated or running quantities
constexpr int kFine = 20;         // unrounded per-class sums, POS prices (6 decimals)

// Only c and n take a caller width, and only n takes decimals; d always yields width 8, l width 1
// and m width 10, with zero decimals.
FieldDef c(const char* name, int width) { return {name, 'C', width, 0}; }
FieldDef n(const char* name, int width, int decimals) { return {name, 'N', width, decimals}; }
FieldDef d(const char* name) { return {name, 'D', 8, 0}; }
FieldDef l(const char* name) { return {name, 'L', 1, 0}; }
FieldDef m(const char* name) { return {name, 'M', 10, 0}; }

using Fields = std::vector<FieldDef>;

// Order is kept as given, and field position is record layout, so the point of appending decides
// where a group lands in the table.
void append(Fields& to, const Fields& more) { to.insert(to.end(), more.begin(), more.end()); }

const char* const kMonths[12] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                 "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};

// Yields twelve N fields of width kMoney with 2 decimals, named month plus underscore plus suffix,
// e.g. suffix "PG" gives "ENE_PG" through "DIC_PG".
Fields months(const char* suffix) {
  Fields out;
  for (const char* mon : kMonths) out.push_back({std::string(mon) + "_" + suffix, 'N', kMoney, 2});
  return out;
}

// IBASE_A ... IBASE_D, TIVA_A ... TIVA_D: unrounded sums per VAT class.
Fields classSums() {
  Fields out;
  // The prefix loop is outer, so all four IBASE_ fields come before the four TIVA_ fields, each 20
  // wide with 6 decimals.
  for (const char* prefix : {"IBASE_", "TIVA_"})
    for (char cls : {'A', 'B', 'C', 'D'}) out.push_back({std::string(prefix) + cls, 'N', kFine, 6});
  return out;
}

Fields clnt() {
  return {c("DPTO", 4),       c("CODIGO", 8),    c("EMPRESA", 40),   c("NIT", 15),
          c("REPRESENT", 30), c("CONTACTO1", 30), c("DIRECCION", 30), c("TELEFONOS", 17),
          c("FAX", 15),       c("CIUDAD", 20),   c("EMAIL", 40),     n("DIAS", 3, 0),
          c("PRECIO", 1),     m("TEXTO"),        c("VENDED", 8)};
}

Fields prod() {
  return {c("NO_PARTE", 20),        c("BARRAS", 20),         c("DESCRIP", 40),
          c("UNIDAD", 15),          c("LINE", 3),            n("PRECIO_A", kMoney, 2),
          n("PRECIO_B", kMoney, 2), n("PRECIO_C", kMoney, 2), n("PRECIO_D", kMoney, 2),
          c("CIVA", 1),             n("IVA", 5, 2),          m("TEXTO"),
          l("SERIADO"),             l("COMPUESTO")};
}

Fields linea() { return {c("ORDL", 3), c("DESCRIP", 40)}; }

// Field order binding for the type-ordered writer of the sales postings;
// ORDEN_PROD and TRNSF serve the production scripts' scratch copy.
Fields trInv() {
  return {c("PROV_CLI", 8),           c("NO_PARTE", 20),          c("DESCRIP", 40),
          c("TIPO", 2),               c("NUMERO", 8),             d("FEC_TRA"),
          n("CANTIDAD", kQtyLine, 2), n("COSTO_TOT", kMoney, 2),  n("PRECI_TOT", kMoney, 2),
          n("IVA", 5, 2),             n("DSCTO", 7, 3),           n("DSCTITEM", 5, 2),
          c("BOD", 1),                n("QEXIST", kQtyTotal, 2),  n("VEXIST", kMoney, 2),
          c("FEC_SYS", 8),            c("HOR_SYS", 8),            c("OBSERVAC", 120),
          c("ORDEN_PROD", 8),         l("TRNSF")};
}

Fields trCmp() {
  // The 13 header fields come first and the eight class sums follow, giving 21 fields.
  Fields f = {c("NUMERO", 8),     c("TIPO", 2),     c("PROVEED", 8),
              c("OBSERVAC", 240), d("EMISION"),     d("VENCE"),
              n("DIAS", 3, 0),    n("TOTAL_CMP", kMoney, 2), n("IVA", kMoney, 2),
              n("BASE", kMoney, 2), n("DESC1", 5, 2), n("DESC2", 5, 2),
              n("DESC3", 5, 2)};
  append(f, classSums());
  return f;
}

Fields trVts() {
  Fields f = {c("NUMERO", 8),   c("TIPO", 2),      c("CLIENTE", 8),
              c("OBSERVAC", 240), c("PRC_PRD", 1), c("ORIGEN", 3),
              d("EMISION"),     d("VENCE"),        n("DIAS", 3, 0),
              n("TOTAL_VTA", kMoney, 2), n("IVA", kMoney, 2), n("BASE", kMoney, 2),
              n("DSCTO", 5, 2)};
  append(f, classSums());
  return f;
}

// Receivables and payables share this layout; so does the cheque summary file.
Fields movements() {
  // Reused by three rows (ORVTRPAG, ORVTRCOB, ORVBUFCH), so the layouts cannot diverge without
  // splitting this function.
  return {c("CODIGO", 8),   c("TIP", 2),      c("NUMERO", 8),    d("EMISION"),
          d("VENCE"),       n("MONTO", kMoney, 2), c("DETALLE", 70), c("COMPROBA", 12),
          c("NUM_CHE", 12), c("BANCO", 25),   n("SLD_ACUM", kMoney, 2)};
}

Fields accumulators() {
  // Shared by the per-supplier and per-client accumulation rows.
  return {c("CODIGO", 8), n("DEBITO", kMoney, 2), n("CREDITO", kMoney, 2), n("SALDO", kMoney, 2)};
}

Fields acInv() {
  Fields f = {c("NO_PARTE", 20),           n("QACENTRA", kQtyTotal, 2), n("QACSALE", kQtyTotal, 2),
              n("QSALDO", kQtyTotal, 2),   n("VACENTRA", kMoney, 2),    n("VACSALE", kMoney, 2),
              n("VSALDO", kMoney, 2),      n("CST_PROMD", 20, 6),       n("QENTRA", kQtyLine, 2),
              n("QSALE", kQtyLine, 2),     d("FE_ULTCMP"),              c("TP_UC", 2),
              c("NM_ULTCMP", 8),           n("Q_ULTCMP", kQtyLine, 2),  n("CS_ULTCMP", kMoney, 2),
              d("FE_ULTVTA"),              c("TP_UV", 2),               c("NM_ULTVTA", 8),
              n("Q_ULTVTA", kQtyLine, 2),  n("PR_ULTVTA", kMoney, 2)};
  // Adds QSLD_BOD1 to QSLD_BOD9 and then QSLD_BOD0, so warehouse '0' is the tenth of these fields,
  // not the first.
  for (char bod : {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'})
    f.push_back({std::string("QSLD_BOD") + bod, 'N', kQtyTotal, 2});
  // PROV_CLI is pushed after the warehouse loop, so it is the last field of the table.
  f.push_back(c("PROV_CLI", 8));
  return f;
}

// NO_PARTE comes first: the purchase posting appends new rows with the value
// list (NO_PARTE, PROV_CLI, EMPRESA, TIP, NUMERO, EMISION, CANTIDAD, COSTO_UNI).
Fields prPrv() {
  return {c("NO_PARTE", 20), c("PROV_CLI", 8), c("EMPRESA", 40), c("TIP", 2),
          c("NUMERO", 8),    d("EMISION"),     n("CANTIDAD", kQtyLine, 2), n("COSTO_UNI", kMoney, 2)};
}

Fields nuDoc() {
  return {c("DESCRIP", 45), c("NUM_INI", 8), c("NUM_FIN", 8), c("MODIF", 1), c("T_DOCUM", 2)};
}

Fields balan() {
  // TIPO is one character wide here but two in acPyG. This layout also adds the FC month group
  // after the PG one, giving 2 + 24 fields.
  Fields f = {c("CONCEPTO", 40), c("TIPO", 1)};
  append(f, months("PG"));
  append(f, months("FC"));
  return f;
}

Fields acPyG() {
  Fields f = {c("CONCEPTO", 40), c("TIPO", 2)};
  append(f, months("PG"));
  return f;
}

Fields frmPg() {
  return {c("TIPO", 2),        c("NUMERO", 8),      d("FECHA_TRA"), c("TIPO_DOC", 2),
          c("EMISOR", 30),     c("NUM_EMISOR", 16), n("VALOR_PAGO", kMoney, 2), c("CAJERO", 8)};
}

Fields emisr() { return {c("TIPO", 2), c("EMISOR", 30)}; }

Fields kbUsers() { return {c("TERMINAL", 12), c("ACTIVO", 1)}; }

Fields compI() { return {c("CODART", 20), c("NO_PARTE", 20), n("CANTIDAD", 11, 3)}; }

Fields kbProduc() {
  return {c("ORDEN_PROD", 8), d("FECH_OP"),         c("NO_PARTE", 20), n("CANT_OP", 10, 2),
          c("NO_PRODUC", 8),  d("FECH_PR"),         n("CANT_PR", 10, 2), c("NIV_PR", 2),
          c("VEND", 5),       c("CLIE", 5),         c("OPER", 5)};
}

Fields bufFc() {
  // Unit price, total price and cost use kFine (6 decimals) here rather than the kMoney widths of
  // trInv. The eight class sums follow AF_INV.
  Fields f = {c("PROV_CLI", 8),  c("NO_PARTE", 20),          c("DESCRIP", 40),
              c("TIPO", 2),      c("NUMERO", 8),             d("FEC_TRA"),
              c("BOD", 1),       c("CIVA", 1),               n("IVA", 5, 2),
              n("DSCTO", 7, 3),  n("DSCTITEM", 5, 2),        n("CANTIDAD", kQtyLine, 2),
              c("UNIDAD", 15),   n("PRECI_UNI", kFine, 6),   n("PRECI_TOT", kFine, 6),
              n("COSTO_TOT", kFine, 6), c("AF_INV", 1)};
  append(f, classSums());
  return f;
}

Fields bufPg() {
  return {c("DOCUM", 11), n("VLR_FAC", 14, 2), n("PAGO", 14, 2), d("EMISION"), c("NUM_CHE", 12)};
}

Fields contEmpr() {
  return {c("CODEMPR", 5),   c("CAMINO", 8),     c("EMPRESA", 40), c("NIT", 15),
          c("T_NIT", 3),     c("DIR_EMPR", 40),  c("TELEFONOS", 20), c("FAX", 15),
          c("CIUDAD", 25),   c("PROVINC", 25),   d("FECH_INI")};
}

Fields saclaves() {
  Fields f = {c("CLAVE", 10), c("NOMBRE", 40), c("CAMINO", 30)};
  // Builds two-digit names from i/10 and i%10, e.g. i = 7 gives "V07" and i = 20 gives "V20". This
  // works because i never exceeds 20.
  for (int i = 1; i <= 20; ++i) {
    std::string name = "V";
    name += static_cast<char>('0' + i / 10);
    name += static_cast<char>('0' + i % 10);
    f.push_back({name, 'C', 25, 0});
  }
  // The salted, slow hash of the user's code (CLAVE itself stays blank, so
  // the code is never kept in the clear).
  f.push_back({"HASHCLAVE", 'C', 128, 0});
  // The table has 3 + 20 + 1 = 24 fields.
  return f;
}

Fields kbFuente() { return {c("NOMBRE", 12), n("BEGIN", 10, 0), n("LENGTH", 10, 0)}; }

Fields kbInfPr() { return {c("POSIC", 5), c("DESCRIPC", 60), c("ACTION", 70)}; }

Fields kbInfAd() { return {c("NOMINF", 8), c("DESCRIP", 60)}; }

Fields orvBases() { return {c("ARCHIVO", 12), m("ESTRUCTURA")}; }

// The brace order follows CatalogEntry's members (key, structureText, where, description,
// fileName), not this function's parameter order, which puts fileName before description.
CatalogEntry entry(const char* key, const Fields& fields, const char* where, const char* fileName,
                   const char* description) {
  // The field list is stored only as text; callers get FieldDefs back by parsing it with
  // catalogFields.
  return {key, formatStructureText(fields), where, description, fileName};
}

std::vector<CatalogEntry> buildCatalog() {
  // The first 18 rows are the structurePassSteps keys in the same order. Keys are written upper
  // case because findCatalogEntry upper-cases the wanted key and compares exactly.
  return {
      entry("ORVCLNT.INI", clnt(), "empresa", "OrvClnt.dbf",
            "counterparties: clients, suppliers, cashiers and the company's own row"),
      entry("ORVPROD.INI", prod(), "empresa", "OrvProd.dbf", "products"),
      entry("ORVLINEA.INI", linea(), "empresa", "OrvLinea.dbf", "product lines"),
      entry("ORVTRCMP.INI", trCmp(), "empresa", "OrvTrCmp.dbf", "purchase invoice headers"),
      entry("ORVTRVTS.INI", trVts(), "empresa", "OrvTrVts.dbf",
            "sales document headers (invoices, point-of-sale sales, annulled numbers)"),
      entry("ORVTRINV.INI", trInv(), "empresa", "OrvTrInv.dbf", "inventory transaction lines"),
      entry("ORVTRPAG.INI", movements(), "empresa", "OrvTrPag.dbf",
            "supplier account movements (payables)"),
      entry("ORVTRCOB.INI", movements(), "empresa", "OrvTrCob.dbf",
            "client account movements (receivables)"),
      entry("ORVACPAG.INI", accumulators(), "empresa", "OrvAcPag.dbf", "per-supplier accumulations"),
      entry("ORVACCOB.INI", accumulators(), "empresa", "OrvAcCob.dbf", "per-client accumulations"),
      entry("ORVACINV.INI", acInv(), "empresa", "OrvAcInv.dbf", "per-product stock accumulations"),
      entry("ORVPRPRV.INI", prPrv(), "empresa", "OrvPrPrv.dbf",
            "latest purchase price per supplier and product"),
      entry("ORVNUDOC.INI", nuDoc(), "empresa", "OrvNuDoc.dbf",
            "document sequences (also the structure of the template OrvNuDoc.dbf)"),
      entry("ORVBALAN.INI", balan(), "empresa", "OrvBalan.dbf",
            "income-statement concepts (also the structure of the template OrvBalan.dbf)"),
      entry("ORVACPYG.INI", acPyG(), "empresa", "OrvAcPyG.dbf",
            "income-statement rows generated from the transactions"),
      entry("ORVFRMPG.INI", frmPg(), "empresa", "OrvFrmPg.dbf",
            "forms of payment of point-of-sale sales"),
      entry("ORVEMISR.INI", emisr(), "programa", "OrvEmisr.dbf",
            "payment issuers (banks, card issuers), shared by all companies"),
      entry("KBUSERS.INI", kbUsers(), "empresa", "kbUsers.dbf", "terminals working in the company"),
      entry("ORVCOMPI.INI", compI(), "empresa", "OrvCompI.dbf",
            "components of composite products (not part of the structure pass)"),
      entry("KBPRODUC.INI", kbProduc(), "empresa", "kbProduc.dbf",
            "production orders (created by the production screen when missing)"),
      entry("ORVBUFFC.INI", bufFc(), "terminal", "OrvBufFc.dbf", "document line buffer"),
      entry("ORVBUFPG.INI", bufPg(), "terminal", "OrvBufPg.dbf",
            "payment selection file of the counterparty form"),
      entry("ORVBUFCH.INI", movements(), "terminal", "OrvBufCh.dbf",
            "cheque summary and chronology file (layout of the movement tables)"),
      entry("ORVFRMP2.INI", frmPg(), "terminal", "OrvFrmP2.dbf",
            "point-of-sale payment buffer (same structure as ORVFRMPG.INI)"),
      entry("ORVPDINV.INI", trInv(), "terminal", "OrvPdInv.dbf",
            "production scratch movements (same structure as ORVTRINV.INI)"),
      entry("KBINV31.INI", compI(), "terminal", "KBINV31.dbf",
            "component editor work table (same structure as ORVCOMPI.INI)"),
      entry("CONTEMPR.EST", contEmpr(), "programa", "ContEmpr.Ini", "company register"),
      entry("SACLAVES.INI", saclaves(), "programa", "Saclaves.Org", "users and menu rights"),
      entry("BUFFPSW.INI", saclaves(), "programa", "BuffPsw.dbf",
            "user editor's working copy (same structure as SACLAVES.INI)"),
      entry("KBFUENTE.INI", kbFuente(), "programa", "kbFuente.dbf",
            "script library directory (texts in kbFuente.dbt)"),
      entry("KBINFPR.EST", kbInfPr(), "programa", "kbInfPr.Ini", "print action table"),
      entry("KBINFAD.EST", kbInfAd(), "programa", "kbInfAd.Ini", "additional user reports"),
      entry("ORVBASES.EST", orvBases(), "programa", "ORVBASES.INI", "the structure catalogue itself"),
  };
}

// Normalises a key the way a padded fixed-width key is sought. It drops trailing blanks and NULs
// and leading blanks, then upper-cases, e.g. " orvclnt.ini  " becomes "ORVCLNT.INI". An all-blank
// key becomes empty.
std::string upperTrimmed(std::string_view key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
  std::string out(key);
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// A small recursive-descent reader of the descriptor literal.
class StructureReader {
 public:
  // Holds only a view, so the text must outlive the reader; parseStructureText uses it within one
  // expression.
  explicit StructureReader(std::string_view text) : text_(text) {}

  // Accepts "{}" as an empty list. Otherwise descriptors are separated by commas, and a trailing
  // comma fails because descriptor then expects '{'. For example {{"a",'c',5,0}} yields one field
  // named a of type 'C', width 5.
  std::vector<FieldDef> read() {
    std::vector<FieldDef> fields;
    expect('{', "'{' opening the descriptor list");
    skipBlanks();
    if (peek() == '}') {
      ++pos_;
    } else {
      for (;;) {
        // The 1-based count only labels error messages.
        fields.push_back(descriptor(fields.size() + 1));
        skipBlanks();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect('}', "',' or '}' after a descriptor");
        break;
      }
    }
    skipBlanks();
    // Anything but blanks after the closing brace is rejected, so two lists glued together do not
    // parse as one.
    if (pos_ != text_.size()) fail("end of text after the closing '}'");
    return fields;
  }

 private:
  FieldDef descriptor(std::size_t number) {
    const std::string which = "descriptor " + std::to_string(number);
    FieldDef f;
    expect('{', "'{' opening " + which);
    // The name is trimmed of blanks inside the quotes but not upper-cased, unlike the type letter.
    // A name that is empty after trimming is rejected.
    f.name = quoted("field name of " + which);
    if (f.name.empty()) fail("a non-empty field name in " + which);
    expect(',', "',' after the field name of " + which);
    const std::string type = quoted("type letter of " + which);
    // Any single letter passes, not only C, N, D, L or M.
    if (type.size() != 1 || !std::isalpha(static_cast<unsigned char>(type[0])))
      fail("a one-letter type in " + which);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    expect(',', "',' after the type of " + which);
    f.width = integer("width of " + which);
    expect(',', "',' after the width of " + which);
    f.decimals = integer("decimals of " + which);
    expect('}', "'}' closing " + which);
    return f;
  }

  // There is no escape mechanism: the text ends at the next quote of the same kind, so a
  // double-quoted name may hold single quotes but never a double quote.
  std::string quoted(const std::string& what) {
    skipBlanks();
    const char quote = peek();
    if (quote != '"' && quote != '\'') fail("a quoted " + what);
    ++pos_;
    const std::size_t end = text_.find(quote, pos_);
    if (end == std::string_view::npos) fail("the closing quote of the " + what);
    std::string_view inner = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    while (!inner.empty() && isBlank(inner.front())) inner.remove_prefix(1);
    while (!inner.empty() && isBlank(inner.back())) inner.remove_suffix(1);
    return std::string(inner);
  }

  // Reads unsigned digits only, so signs are rejected. It stops as soon as the value exceeds
  // 100000, e.g. "100001" fails on its sixth digit. That check keeps the value far from int
  // overflow.
  int integer(const std::string& what) {
    skipBlanks();
    const std::size_t start = pos_;
    long long value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      value = value * 10 + (text_[pos_] - '0');
      if (value > 100000) fail("a plausible " + what);
      ++pos_;
    }
    if (pos_ == start) fail("a whole number for the " + what);
    return static_cast<int>(value);
  }

  // Blanks before the expected character are skipped, so spacing between tokens is free.
  void expect(char ch, const std::string& what) {
    skipBlanks();
    if (peek() != ch) fail(what);
    ++pos_;
  }

  static bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }

  // Returns '\0' at end of text, so callers compare against punctuation without a separate bounds
  // check.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  [[noreturn]] void fail(const std::string& expected) const {
    // The reported position is 1-based, and the message names the character found or "end of
    // text".
    std::string found = pos_ < text_.size() ? "'" + std::string(1, text_[pos_]) + "'" : "end of text";
    throw std::invalid_argument("malformed structure text at position " + std::to_string(pos_ + 1) +
                                ": expected " + expected + ", found " + found);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

const std::vector<CatalogEntry>& builtinCatalog() {
  // Built on the first call, with initialisation thread-safe under C++11. The vector lives until
  // program exit, so the pointers findCatalogEntry returns stay valid.
  static const std::vector<CatalogEntry> catalog = buildCatalog();
  return catalog;
}

const CatalogEntry* findCatalogEntry(std::string_view key) {
  // Lookup is a linear scan of the rows for the first exact match. Empty or unknown keys give
  // nullptr.
  const std::string wanted = upperTrimmed(key);
  for (const CatalogEntry& e : builtinCatalog())
    if (e.key == wanted) return &e;
  return nullptr;
}

const std::vector<StructurePassStep>& structurePassSteps() {
  // Meter position 2 is skipped, and every key here must exist in the catalogue.
  static const std::vector<StructurePassStep> steps = {
      {1, "ORVCLNT.INI"},   {3, "ORVPROD.INI"},   {4, "ORVLINEA.INI"},  {5, "ORVTRCMP.INI"},
      {6, "ORVTRVTS.INI"},  {7, "ORVTRINV.INI"},  {8, "ORVTRPAG.INI"},  {9, "ORVTRCOB.INI"},
      {10, "ORVACPAG.INI"}, {11, "ORVACCOB.INI"}, {12, "ORVACINV.INI"}, {13, "ORVPRPRV.INI"},
      {14, "ORVNUDOC.INI"}, {15, "ORVBALAN.INI"}, {16, "ORVACPYG.INI"}, {17, "ORVFRMPG.INI"},
      {18, "ORVEMISR.INI"}, {19, "KBUSERS.INI"}};
  return steps;
}

std::vector<FieldDef> parseStructureText(std::string_view text) { return StructureReader(text).read(); }

// Quotes and blanks in names are written as they are, so a name round-trips through
// parseStructureText only if it holds no double quote and no surrounding blanks. An empty list
// gives "{}". For example {CODIGO, C, 8, 0} gives {{"CODIGO","C",8,0}}.
std::string formatStructureText(const std::vector<FieldDef>& fields) {
  std::string out = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (i) out += ',';
    out += "{\"" + f.name + "\",\"" + std::string(1, f.type) + "\"," + std::to_string(f.width) + ',' +
           std::to_string(f.decimals) + '}';
  }
  out += '}';
  return out;
}

// Parses the text again on every call and can throw std::invalid_argument if the entry's text is
// malformed.
std::vector<FieldDef> catalogFields(const CatalogEntry& entry) { return parseStructureText(entry.structureText); }

int recordLength(const std::vector<FieldDef>& fields) {
  // Starts at 1 for the deletion flag, e.g. linea gives 1 + 3 + 40 = 44, and an empty list gives
  // 1.
  int length = 1;
  for (const FieldDef& f : fields) length += f.width;
  return length;
}

}  // namespace orv::datastore
