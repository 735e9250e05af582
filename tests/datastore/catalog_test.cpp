// The shipped structure catalogue, index definitions and template rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/index_definitions.h"
#include "datastore/logic/template_rows.h"

namespace orv::datastore {
namespace {

// Returns an upper-cased copy, one byte at a time. The cast to unsigned char keeps bytes above 127
// from reaching std::toupper as negative values, which the C library does not accept. Every
// case-insensitive comparison in these tests goes through this.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// Throws rather than returning an empty list. A misspelled key then stops the test with a message
// naming the key, instead of looking like a table with no fields. The result is returned by value,
// so callers keep it in a variable whenever they hold pointers into it.
std::vector<FieldDef> fieldsOf(std::string_view key) {
  const CatalogEntry* e = findCatalogEntry(key);
  if (!e) throw std::runtime_error("no catalogue row " + std::string(key));
  return catalogFields(*e);
}

// Linear search that upper-cases both names, so "nit" finds NIT. The returned pointer points into
// the caller's vector and is valid only while that vector lives. Returns nullptr when no field
// matches.
const FieldDef* findField(const std::vector<FieldDef>& fields, std::string_view name) {
  for (const FieldDef& f : fields)
    if (upper(f.name) == upper(name)) return &f;
  return nullptr;
}

// Counts UTF-8 code points by skipping continuation bytes, whose top two bits are 10. For example,
// "AÑO" is four bytes because Ñ is 0xC3 0x91, and 0x91 & 0xC0 == 0x80 is skipped, giving 3.
// Template text limits are checked in characters this way, not in bytes.
std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

// gtest parameter names may hold only letters, digits and underscores. Every other byte becomes
// '_', so "ORVCLNT.INI" yields "ORVCLNT_INI" and "point-of-sale header" yields
// "point_of_sale_header".
std::string testName(std::string s) {
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

// ---------------------------------------------------------------------------
// Every catalogue row: a well-formed dBase structure.

class CatalogEntryTest : public ::testing::TestWithParam<std::size_t> {};

// Runs once per catalogue index. Every row must be a structure a dBase table can be built from:
// legal key, known location, parsable text and per-type width rules.
TEST_P(CatalogEntryTest, IsAValidDbaseStructure) {
  const CatalogEntry& e = builtinCatalog()[GetParam()];
  // Keys are at most 12 characters and stored in upper case. Lookups in the later tests depend on
  // the upper-case form.
  EXPECT_LE(e.key.size(), 12u);
  EXPECT_EQ(e.key, upper(e.key));
  // Only these three location words are accepted. The index tests compare a tag's location against
  // this value.
  EXPECT_TRUE(e.where == "empresa" || e.where == "programa" || e.where == "terminal") << e.where;
  EXPECT_FALSE(e.fileName.empty());

  // Parsing and then formatting must give back the stored text byte for byte. Every catalogue text
  // is therefore already in the writer's canonical form, and an edit that adds a blank fails here.
  const std::vector<FieldDef> fields = parseStructureText(e.structureText);
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(formatStructureText(fields), e.structureText);
  // At most 128 fields per table, and the record length reported by recordLength may not exceed
  // 4000.
  EXPECT_LE(fields.size(), 128u);
  EXPECT_LE(recordLength(fields), 4000);

  // An exact-name set. A second field with the same name makes insert return false.
  std::set<std::string> names;
  for (const FieldDef& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(names.insert(f.name).second) << "duplicate field";
    // ASSERT rather than EXPECT, because the next line reads name[0], which an empty name does not
    // have.
    ASSERT_FALSE(f.name.empty());
    EXPECT_LE(f.name.size(), 10u);
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(f.name[0])));
    // Names may contain only upper-case letters, digits and underscores. Together with the
    // previous check, the first character must be a letter.
    for (char ch : f.name)
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) ||
                  ch == '_');
    switch (f.type) {
      case 'C':
        EXPECT_GE(f.width, 1);
        EXPECT_LE(f.width, 254);
        EXPECT_EQ(f.decimals, 0);
        break;
      // Numeric fields run from 1 to 20 characters. When decimals are present, two characters are
      // kept for the point and at least one integer digit. For example, width 5 allows 3 decimals
      // ("9.999") but not 4 (".9999" would need width 6 with a leading digit).
      case 'N':
        EXPECT_GE(f.width, 1);
        EXPECT_LE(f.width, 20);
        EXPECT_LT(f.decimals, f.width);
        if (f.decimals > 0) {
          EXPECT_LE(f.decimals, f.width - 2) << "no room for the point and a digit";
        }
        break;
      // Dates, logicals and memos have fixed widths of 8, 1 and 10 with no decimals. Any other
      // type letter fails in the default branch.
      case 'D':
        EXPECT_EQ(f.width, 8);
        EXPECT_EQ(f.decimals, 0);
        break;
      case 'L':
        EXPECT_EQ(f.width, 1);
        EXPECT_EQ(f.decimals, 0);
        break;
      case 'M':
        EXPECT_EQ(f.width, 10);
        EXPECT_EQ(f.decimals, 0);
        break;
      default:
        ADD_FAILURE() << "type " << f.type;
    }
  }
}

// Range is half-open, so indices run from 0 to size-1, one test per row. Each test is named after
// its key.
INSTANTIATE_TEST_SUITE_P(AllRows, CatalogEntryTest, ::testing::Range<std::size_t>(0, builtinCatalog().size()),
                         [](const auto& info) { return testName(builtinCatalog()[info.param].key); });

// Compares every key against every table file name, from both the catalogue rows and the template
// tables, plus the five fixed names. All are upper-cased, so case alone never hides a clash.
TEST(Catalog, KeysAreUniqueAndNeverNameARealTableFile) {
  // Looking a key up rewrites a template file named by the key in the
  // program directory, so no key may be the name of a table file.
  std::set<std::string> keys;
  std::set<std::string> files;
  for (const CatalogEntry& e : builtinCatalog()) {
    // insert returns false for a repeated key, which reports the duplicate key itself.
    EXPECT_TRUE(keys.insert(e.key).second) << e.key;
    files.insert(upper(e.fileName));
  }
  for (const TemplateTable& t : templateTables()) files.insert(upper(t.fileName));
  // These names are added already in upper case, so they are inserted without going through upper.
  for (const char* f : {"CONTEMPR.INI", "KBINFPR.INI", "KBINFAD.INI", "ORVBASES.INI", "SACLAVES.ORG"})
    files.insert(f);
  // Keys are upper case, as checked row by row above, so a count of zero against upper-cased file
  // names means no key equals a file name in any case.
  for (const std::string& k : keys) EXPECT_EQ(files.count(k), 0u) << k;
}

// The test expects mixed case and trailing blanks to be ignored. It also expects a bare stem
// without ".INI", and the empty string, to find nothing, so lookup is not a prefix match.
TEST(Catalog, LookupIgnoresCaseAndPaddingOfTheStoredKey) {
  const CatalogEntry* e = findCatalogEntry("orvClnt.ini   ");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->key, "ORVCLNT.INI");
  EXPECT_EQ(findCatalogEntry("ORVCLNT"), nullptr);
  EXPECT_EQ(findCatalogEntry(""), nullptr);
}

// The structure pass must visit exactly these 18 company tables in this order. Every one of them
// must also exist in the catalogue.
TEST(Catalog, StructurePassCoversTheCompanyTablesInOrder) {
  const std::vector<std::string> expected = {
      "ORVCLNT.INI",  "ORVPROD.INI",  "ORVLINEA.INI", "ORVTRCMP.INI", "ORVTRVTS.INI", "ORVTRINV.INI",
      "ORVTRPAG.INI", "ORVTRCOB.INI", "ORVACPAG.INI", "ORVACCOB.INI", "ORVACINV.INI", "ORVPRPRV.INI",
      "ORVNUDOC.INI", "ORVBALAN.INI", "ORVACPYG.INI", "ORVFRMPG.INI", "ORVEMISR.INI", "KBUSERS.INI"};
  const auto& steps = structurePassSteps();
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].key, expected[i]);
    // Step numbers skip 2: index 0 is step 1, and index i > 0 is step i + 2. So ORVPROD is step 3
    // and KBUSERS at index 17 is step 19.
    EXPECT_EQ(steps[i].step, i == 0 ? 1 : static_cast<int>(i) + 2);
    EXPECT_NE(findCatalogEntry(steps[i].key), nullptr) << steps[i].key;
  }
}

TEST(Catalog, CopiesShareTheStructureOfTheirSource) {
  // Each pair is copy then source. Both must hold identical structure texts, so changing a
  // source's fields without its copies fails here.
  const std::vector<std::pair<const char*, const char*>> copies = {
      {"ORVTRPAG.INI", "ORVTRCOB.INI"}, {"ORVBUFCH.INI", "ORVTRCOB.INI"}, {"ORVACPAG.INI", "ORVACCOB.INI"},
      {"ORVFRMP2.INI", "ORVFRMPG.INI"}, {"ORVPDINV.INI", "ORVTRINV.INI"}, {"KBINV31.INI", "ORVCOMPI.INI"},
      {"BUFFPSW.INI", "SACLAVES.INI"}};
  for (const auto& [copy, source] : copies) {
    ASSERT_NE(findCatalogEntry(copy), nullptr) << copy;
    // Compares the raw texts, so even a spacing difference between a copy and its source counts as
    // a mismatch.
    EXPECT_EQ(findCatalogEntry(copy)->structureText, findCatalogEntry(source)->structureText) << copy;
  }
}

// ---------------------------------------------------------------------------
// The descriptor-literal reader.

TEST(StructureText, AcceptsBothQuoteStylesBlanksAndLowerCaseTypes) {
  // Mixes single and double quotes, blanks around every token, a newline and tab, and lower-case
  // type letters. The expected result has types upped to 'N' and 'D', so the reader normalises the
  // type letter.
  const auto fields = parseStructureText(
      " { {'CODIGO' , \"C\", 8 ,0 },\n\t{\"SALDO\",'n',16,2},{ 'FECHA','d',8,0} , {\"NOTA\",\"M\",10,0} } ");
  const std::vector<FieldDef> expected = {
      {"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 16, 2}, {"FECHA", 'D', 8, 0}, {"NOTA", 'M', 10, 0}};
  EXPECT_EQ(fields, expected);
  // An empty brace pair, with or without surrounding blanks, gives an empty field list rather than
  // an error.
  EXPECT_TRUE(parseStructureText("{}").empty());
  EXPECT_TRUE(parseStructureText(" { } ").empty());
}

TEST(StructureText, ReadsLongTextsLikeShortOnes) {
  const CatalogEntry* e = findCatalogEntry("ORVACINV.INI");
  ASSERT_NE(e, nullptr);
  // The row must be at least 498 characters, so the comparison below exercises a long text.
  ASSERT_GE(e->structureText.size(), 498u);
  std::string spaced;
  // Adds two blanks after every comma and closing brace. The parsed result must not change, so
  // blanks between tokens are ignored at any length.
  for (char ch : e->structureText) {
    spaced += ch;
    if (ch == ',' || ch == '}') spaced += "  ";
  }
  EXPECT_EQ(parseStructureText(spaced), parseStructureText(e->structureText));
}

TEST(StructureText, RejectsMalformedTextWithItsPosition) {
  // Covers empty text, a bare word, unbalanced braces, three and five members per field,
  // two-letter and empty types, an empty or unquoted name, negative, fractional and out-of-range
  // widths, mismatched quotes, a trailing comma, trailing text and an extra closing brace.
  const char* const bad[] = {
      "",
      "CODIGO",
      "{",
      "{{\"A\",\"C\",8,0}",
      "{{\"A\",\"C\",8}}",
      "{{\"A\",\"C\",8,0,1}}",
      "{{\"A\",\"CC\",8,0}}",
      "{{\"A\",\"\",8,0}}",
      "{{\"\",\"C\",8,0}}",
      "{{A,\"C\",8,0}}",
      "{{\"A\",\"C\",-1,0}}",
      "{{\"A\",\"C\",8.5,0}}",
      "{{'A\",\"C\",8,0}}",
      "{{\"A\",\"C\",8,0},}",
      "{{\"A\",\"C\",8,0}} x",
      "{{\"A\",\"C\",8,0}}}",
      "{{\"A\",\"C\",99999999999,0}}",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Only std::invalid_argument is caught. Any other exception leaves the test and is reported by
    // gtest as an error, and a text that parses without throwing is flagged as "accepted".
    try {
      parseStructureText(text);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // The message must contain "position", so each rejection tells where in the text it stopped.
      EXPECT_NE(std::string(e.what()).find("position"), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------------------
// Every field the screens and postings name exists in its table, with the
// type (and, where the owning screen fixes them, the width and decimals)
// they rely on. Width 0 and decimals -1 mean "left open".

struct NamedField {
  // Catalogue key, resolved through fieldsOf, which throws when the key is absent.
  const char* key;
  // Matched case-insensitively by findField.
  const char* field;
  char type;
  int width;
  int decimals;
};

// Builds the full list of expected fields: the literal entries first, then the generated families
// appended in a fixed order, then the three movement tables.
std::vector<NamedField> namedFields() {
  std::vector<NamedField> v = {
      // counterparties
      {"ORVCLNT.INI", "DPTO", 'C', 4, 0}, {"ORVCLNT.INI", "CODIGO", 'C', 8, 0},
      {"ORVCLNT.INI", "EMPRESA", 'C', 0, 0}, {"ORVCLNT.INI", "NIT", 'C', 0, 0},
      {"ORVCLNT.INI", "REPRESENT", 'C', 0, 0}, {"ORVCLNT.INI", "CONTACTO1", 'C', 0, 0},
      {"ORVCLNT.INI", "DIRECCION", 'C', 0, 0}, {"ORVCLNT.INI", "TELEFONOS", 'C', 0, 0},
      {"ORVCLNT.INI", "FAX", 'C', 0, 0}, {"ORVCLNT.INI", "CIUDAD", 'C', 0, 0},
      {"ORVCLNT.INI", "EMAIL", 'C', 0, 0}, {"ORVCLNT.INI", "DIAS", 'N', 3, 0},
      {"ORVCLNT.INI", "PRECIO", 'C', 1, 0}, {"ORVCLNT.INI", "TEXTO", 'M', 0, 0},
      {"ORVCLNT.INI", "VENDED", 'C', 8, 0},
      // products, lines, components
      {"ORVPROD.INI", "NO_PARTE", 'C', 20, 0}, {"ORVPROD.INI", "BARRAS", 'C', 0, 0},
      {"ORVPROD.INI", "DESCRIP", 'C', 40, 0}, {"ORVPROD.INI", "UNIDAD", 'C', 15, 0},
      {"ORVPROD.INI", "LINE", 'C', 3, 0}, {"ORVPROD.INI", "PRECIO_A", 'N', 0, 2},
      {"ORVPROD.INI", "PRECIO_B", 'N', 0, 2}, {"ORVPROD.INI", "PRECIO_C", 'N', 0, 2},
      {"ORVPROD.INI", "PRECIO_D", 'N', 0, 2}, {"ORVPROD.INI", "CIVA", 'C', 1, 0},
      {"ORVPROD.INI", "IVA", 'N', 0, 2}, {"ORVPROD.INI", "TEXTO", 'M', 0, 0},
      {"ORVPROD.INI", "SERIADO", 'L', 0, 0}, {"ORVPROD.INI", "COMPUESTO", 'L', 0, 0},
      {"ORVLINEA.INI", "ORDL", 'C', 3, 0}, {"ORVLINEA.INI", "DESCRIP", 'C', 0, 0},
      {"ORVCOMPI.INI", "CODART", 'C', 20, 0}, {"ORVCOMPI.INI", "NO_PARTE", 'C', 20, 0},
      {"ORVCOMPI.INI", "CANTIDAD", 'N', 11, 3},
      // inventory transactions
      {"ORVTRINV.INI", "PROV_CLI", 'C', 8, 0}, {"ORVTRINV.INI", "NO_PARTE", 'C', 20, 0},
      {"ORVTRINV.INI", "DESCRIP", 'C', 40, 0}, {"ORVTRINV.INI", "TIPO", 'C', 2, 0},
      {"ORVTRINV.INI", "NUMERO", 'C', 8, 0}, {"ORVTRINV.INI", "FEC_TRA", 'D', 0, 0},
      {"ORVTRINV.INI", "CANTIDAD", 'N', 0, 2}, {"ORVTRINV.INI", "COSTO_TOT", 'N', 0, 2},
      {"ORVTRINV.INI", "PRECI_TOT", 'N', 0, 2}, {"ORVTRINV.INI", "IVA", 'N', 0, -1},
      {"ORVTRINV.INI", "DSCTO", 'N', 0, 3}, {"ORVTRINV.INI", "DSCTITEM", 'N', 0, -1},
      {"ORVTRINV.INI", "BOD", 'C', 1, 0}, {"ORVTRINV.INI", "QEXIST", 'N', 0, -1},
      {"ORVTRINV.INI", "VEXIST", 'N', 0, -1}, {"ORVTRINV.INI", "FEC_SYS", 'C', 8, 0},
      {"ORVTRINV.INI", "HOR_SYS", 'C', 8, 0}, {"ORVTRINV.INI", "OBSERVAC", 'C', 120, 0},
      {"ORVTRINV.INI", "ORDEN_PROD", 'C', 0, 0}, {"ORVTRINV.INI", "TRNSF", 'L', 0, 0},
      // stock accumulations
      {"ORVACINV.INI", "NO_PARTE", 'C', 20, 0}, {"ORVACINV.INI", "QACENTRA", 'N', 0, -1},
      {"ORVACINV.INI", "QACSALE", 'N', 0, -1}, {"ORVACINV.INI", "QSALDO", 'N', 0, -1},
      {"ORVACINV.INI", "VACENTRA", 'N', 0, -1}, {"ORVACINV.INI", "VACSALE", 'N', 0, -1},
      {"ORVACINV.INI", "VSALDO", 'N', 0, -1}, {"ORVACINV.INI", "CST_PROMD", 'N', 0, 6},
      {"ORVACINV.INI", "QENTRA", 'N', 0, -1}, {"ORVACINV.INI", "QSALE", 'N', 0, -1},
      {"ORVACINV.INI", "FE_ULTCMP", 'D', 0, 0}, {"ORVACINV.INI", "TP_UC", 'C', 2, 0},
      {"ORVACINV.INI", "NM_ULTCMP", 'C', 8, 0}, {"ORVACINV.INI", "Q_ULTCMP", 'N', 0, -1},
      {"ORVACINV.INI", "CS_ULTCMP", 'N', 0, 2}, {"ORVACINV.INI", "FE_ULTVTA", 'D', 0, 0},
      {"ORVACINV.INI", "TP_UV", 'C', 2, 0}, {"ORVACINV.INI", "NM_ULTVTA", 'C', 8, 0},
      {"ORVACINV.INI", "Q_ULTVTA", 'N', 0, -1}, {"ORVACINV.INI", "PR_ULTVTA", 'N', 0, 2},
      {"ORVACINV.INI", "PROV_CLI", 'C', 8, 0},
      // purchases
      {"ORVTRCMP.INI", "NUMERO", 'C', 8, 0}, {"ORVTRCMP.INI", "TIPO", 'C', 2, 0},
      {"ORVTRCMP.INI", "PROVEED", 'C', 8, 0}, {"ORVTRCMP.INI", "OBSERVAC", 'C', 240, 0},
      {"ORVTRCMP.INI", "EMISION", 'D', 0, 0}, {"ORVTRCMP.INI", "VENCE", 'D', 0, 0},
      {"ORVTRCMP.INI", "DIAS", 'N', 3, 0}, {"ORVTRCMP.INI", "TOTAL_CMP", 'N', 0, 2},
      {"ORVTRCMP.INI", "IVA", 'N', 0, 2}, {"ORVTRCMP.INI", "BASE", 'N', 0, 2},
      {"ORVTRCMP.INI", "DESC1", 'N', 5, 2}, {"ORVTRCMP.INI", "DESC2", 'N', 5, 2},
      {"ORVTRCMP.INI", "DESC3", 'N', 5, 2},
      {"ORVPRPRV.INI", "PROV_CLI", 'C', 8, 0}, {"ORVPRPRV.INI", "NO_PARTE", 'C', 20, 0},
      {"ORVPRPRV.INI", "EMPRESA", 'C', 40, 0}, {"ORVPRPRV.INI", "TIP", 'C', 2, 0},
      {"ORVPRPRV.INI", "NUMERO", 'C', 8, 0}, {"ORVPRPRV.INI", "EMISION", 'D', 0, 0},
      {"ORVPRPRV.INI", "CANTIDAD", 'N', 0, -1}, {"ORVPRPRV.INI", "COSTO_UNI", 'N', 0, 2},
      // sales
      {"ORVTRVTS.INI", "NUMERO", 'C', 8, 0}, {"ORVTRVTS.INI", "TIPO", 'C', 2, 0},
      {"ORVTRVTS.INI", "CLIENTE", 'C', 8, 0}, {"ORVTRVTS.INI", "OBSERVAC", 'C', 240, 0},
      {"ORVTRVTS.INI", "PRC_PRD", 'C', 1, 0}, {"ORVTRVTS.INI", "ORIGEN", 'C', 0, 0},
      {"ORVTRVTS.INI", "EMISION", 'D', 0, 0}, {"ORVTRVTS.INI", "VENCE", 'D', 0, 0},
      {"ORVTRVTS.INI", "DIAS", 'N', 3, 0}, {"ORVTRVTS.INI", "TOTAL_VTA", 'N', 0, -1},
      {"ORVTRVTS.INI", "IVA", 'N', 0, -1}, {"ORVTRVTS.INI", "BASE", 'N', 0, -1},
      {"ORVTRVTS.INI", "DSCTO", 'N', 5, 2},
      {"ORVFRMPG.INI", "TIPO", 'C', 2, 0}, {"ORVFRMPG.INI", "NUMERO", 'C', 0, 0},
      {"ORVFRMPG.INI", "FECHA_TRA", 'D', 0, 0}, {"ORVFRMPG.INI", "TIPO_DOC", 'C', 2, 0},
      {"ORVFRMPG.INI", "EMISOR", 'C', 0, 0}, {"ORVFRMPG.INI", "NUM_EMISOR", 'C', 16, 0},
      {"ORVFRMPG.INI", "VALOR_PAGO", 'N', 0, -1}, {"ORVFRMPG.INI", "CAJERO", 'C', 8, 0},
      {"ORVEMISR.INI", "TIPO", 'C', 2, 0}, {"ORVEMISR.INI", "EMISOR", 'C', 0, 0},
      // accounts
      {"ORVACCOB.INI", "CODIGO", 'C', 8, 0}, {"ORVACCOB.INI", "DEBITO", 'N', 0, 2},
      {"ORVACCOB.INI", "CREDITO", 'N', 0, 2}, {"ORVACCOB.INI", "SALDO", 'N', 0, 2},
      {"ORVBUFPG.INI", "DOCUM", 'C', 11, 0}, {"ORVBUFPG.INI", "VLR_FAC", 'N', 14, 2},
      {"ORVBUFPG.INI", "PAGO", 'N', 14, 2}, {"ORVBUFPG.INI", "EMISION", 'D', 0, 0},
      {"ORVBUFPG.INI", "NUM_CHE", 'C', 12, 0},
      // sequences, statement
      {"ORVNUDOC.INI", "DESCRIP", 'C', 45, 0}, {"ORVNUDOC.INI", "NUM_INI", 'C', 8, 0},
      {"ORVNUDOC.INI", "NUM_FIN", 'C', 8, 0}, {"ORVNUDOC.INI", "MODIF", 'C', 1, 0},
      {"ORVNUDOC.INI", "T_DOCUM", 'C', 2, 0},
      {"ORVBALAN.INI", "CONCEPTO", 'C', 40, 0}, {"ORVBALAN.INI", "TIPO", 'C', 1, 0},
      {"ORVACPYG.INI", "CONCEPTO", 'C', 0, 0}, {"ORVACPYG.INI", "TIPO", 'C', 2, 0},
      // terminal work tables
      {"KBUSERS.INI", "TERMINAL", 'C', 12, 0}, {"KBUSERS.INI", "ACTIVO", 'C', 1, 0},
      {"ORVBUFFC.INI", "PROV_CLI", 'C', 8, 0}, {"ORVBUFFC.INI", "NO_PARTE", 'C', 20, 0},
      {"ORVBUFFC.INI", "DESCRIP", 'C', 40, 0}, {"ORVBUFFC.INI", "TIPO", 'C', 2, 0},
      {"ORVBUFFC.INI", "NUMERO", 'C', 8, 0}, {"ORVBUFFC.INI", "FEC_TRA", 'D', 0, 0},
      {"ORVBUFFC.INI", "BOD", 'C', 1, 0}, {"ORVBUFFC.INI", "CIVA", 'C', 1, 0},
      {"ORVBUFFC.INI", "IVA", 'N', 0, 2}, {"ORVBUFFC.INI", "DSCTO", 'N', 0, 3},
      {"ORVBUFFC.INI", "DSCTITEM", 'N', 0, 2}, {"ORVBUFFC.INI", "CANTIDAD", 'N', 0, 2},
      {"ORVBUFFC.INI", "UNIDAD", 'C', 15, 0}, {"ORVBUFFC.INI", "PRECI_UNI", 'N', 0, -1},
      {"ORVBUFFC.INI", "PRECI_TOT", 'N', 0, 6}, {"ORVBUFFC.INI", "COSTO_TOT", 'N', 0, -1},
      {"ORVBUFFC.INI", "AF_INV", 'C', 1, 0},
      // installation tables
      {"CONTEMPR.EST", "CODEMPR", 'C', 5, 0}, {"CONTEMPR.EST", "CAMINO", 'C', 8, 0},
      {"CONTEMPR.EST", "EMPRESA", 'C', 40, 0}, {"CONTEMPR.EST", "NIT", 'C', 15, 0},
      {"CONTEMPR.EST", "T_NIT", 'C', 3, 0}, {"CONTEMPR.EST", "DIR_EMPR", 'C', 40, 0},
      {"CONTEMPR.EST", "TELEFONOS", 'C', 20, 0}, {"CONTEMPR.EST", "FAX", 'C', 15, 0},
      {"CONTEMPR.EST", "CIUDAD", 'C', 25, 0}, {"CONTEMPR.EST", "PROVINC", 'C', 25, 0},
      {"CONTEMPR.EST", "FECH_INI", 'D', 0, 0},
      {"SACLAVES.INI", "CLAVE", 'C', 10, 0}, {"SACLAVES.INI", "NOMBRE", 'C', 40, 0},
      {"SACLAVES.INI", "CAMINO", 'C', 30, 0}, {"SACLAVES.INI", "HASHCLAVE", 'C', 128, 0},
      {"KBFUENTE.INI", "NOMBRE", 'C', 12, 0}, {"KBFUENTE.INI", "BEGIN", 'N', 0, 0},
      {"KBFUENTE.INI", "LENGTH", 'N', 0, 0},
      {"KBINFPR.EST", "POSIC", 'C', 5, 0}, {"KBINFPR.EST", "DESCRIPC", 'C', 60, 0},
      {"KBINFPR.EST", "ACTION", 'C', 70, 0},
      {"KBINFAD.EST", "NOMINF", 'C', 0, 0}, {"KBINFAD.EST", "DESCRIP", 'C', 0, 0},
      {"ORVBASES.EST", "ARCHIVO", 'C', 12, 0}, {"ORVBASES.EST", "ESTRUCTURA", 'M', 0, 0},
      // production orders
      {"KBPRODUC.INI", "ORDEN_PROD", 'C', 8, 0}, {"KBPRODUC.INI", "FECH_OP", 'D', 0, 0},
      {"KBPRODUC.INI", "NO_PARTE", 'C', 0, 0}, {"KBPRODUC.INI", "CANT_OP", 'N', 10, 2},
      {"KBPRODUC.INI", "NO_PRODUC", 'C', 8, 0}, {"KBPRODUC.INI", "FECH_PR", 'D', 0, 0},
      {"KBPRODUC.INI", "CANT_PR", 'N', 10, 2}, {"KBPRODUC.INI", "NIV_PR", 'C', 2, 0},
      {"KBPRODUC.INI", "VEND", 'C', 5, 0}, {"KBPRODUC.INI", "CLIE", 'C', 5, 0},
      {"KBPRODUC.INI", "OPER", 'C', 5, 0},
  };
  // Families of fields; their names live as long as the test run.
  static const auto family = [](std::vector<std::string> (*make)()) { return make(); };
  // Twelve names, "ENE_PG" through "DIC_PG". The vectors are static because each NamedField keeps
  // only the c_str() pointer, which must stay valid after this function returns.
  static const std::vector<std::string> monthsPG = family([] {
    std::vector<std::string> n;
    for (const char* mon : {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"})
      n.push_back(std::string(mon) + "_PG");
    return n;
  });
  // Built from monthsPG, which is initialised first because static locals initialise in order of
  // definition. substr(0, 4) of "ENE_PG" is "ENE_", giving "ENE_FC".
  static const std::vector<std::string> monthsFC = family([] {
    std::vector<std::string> n;
    for (const std::string& pg : monthsPG) n.push_back(pg.substr(0, 4) + "FC");
    return n;
  });
  // Eight names, IBASE_A through IBASE_D, then TIVA_A through TIVA_D.
  static const std::vector<std::string> classSums = family([] {
    std::vector<std::string> n;
    for (const char* p : {"IBASE_", "TIVA_"})
      for (char cls : {'A', 'B', 'C', 'D'}) n.push_back(std::string(p) + cls);
    return n;
  });
  // Ten names, QSLD_BOD1 through QSLD_BOD9, then QSLD_BOD0.
  static const std::vector<std::string> warehouses = family([] {
    std::vector<std::string> n;
    for (char bod : {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}) n.push_back(std::string("QSLD_BOD") + bod);
    return n;
  });
  static const std::vector<std::string> rights = family([] {
    std::vector<std::string> n;
    // Pads to two digits: i = 7 gives "V07" and i = 12 gives "V12", up to "V20".
    for (int i = 1; i <= 20; ++i) n.push_back((i < 10 ? "V0" : "V") + std::to_string(i));
    return n;
  });
  // Each month field exists in both the balance and the results table with two decimals. The FC
  // months below exist only in the balance table.
  for (const std::string& f : monthsPG) {
    v.push_back({"ORVBALAN.INI", f.c_str(), 'N', 0, 2});
    v.push_back({"ORVACPYG.INI", f.c_str(), 'N', 0, 2});
  }
  for (const std::string& f : monthsFC) v.push_back({"ORVBALAN.INI", f.c_str(), 'N', 0, 2});
  // Each class sum must be numeric in the purchase header, the sales header and the buffer table.
  // Their decimals are left open.
  for (const std::string& f : classSums)
    for (const char* key : {"ORVTRCMP.INI", "ORVTRVTS.INI", "ORVBUFFC.INI"}) v.push_back({key, f.c_str(), 'N', 0, -1});
  for (const std::string& f : warehouses) v.push_back({"ORVACINV.INI", f.c_str(), 'N', 0, -1});
  for (const std::string& f : rights) v.push_back({"SACLAVES.INI", f.c_str(), 'C', 25, 0});
  // The three movement tables share the same expected fields. The keys are string literals, so the
  // pointers stored in each entry stay valid.
  for (const char* key : {"ORVTRCOB.INI", "ORVTRPAG.INI", "ORVBUFCH.INI"}) {
    for (const NamedField& m : std::vector<NamedField>{
             {key, "CODIGO", 'C', 8, 0}, {key, "TIP", 'C', 2, 0}, {key, "NUMERO", 'C', 8, 0},
             {key, "EMISION", 'D', 0, 0}, {key, "VENCE", 'D', 0, 0}, {key, "MONTO", 'N', 0, 2},
             {key, "DETALLE", 'C', 0, 0}, {key, "COMPROBA", 'C', 0, 0}, {key, "NUM_CHE", 'C', 0, 0},
             {key, "BANCO", 'C', 0, 0}, {key, "SLD_ACUM", 'N', 0, 2}})
      v.push_back(m);
  }
  return v;
}

// gtest calls this, found through argument-dependent lookup, to print a parameter in failure
// messages instead of dumping its bytes.
void PrintTo(const NamedField& p, std::ostream* os) { *os << p.key << " " << p.field; }

class NamedFieldTest : public ::testing::TestWithParam<NamedField> {};

// Looks up the table, then the field. A missing field stops the test before its type is read.
TEST_P(NamedFieldTest, ExistsWithTheTypeItsUsersRelyOn) {
  const NamedField& p = GetParam();
  const std::vector<FieldDef> fields = fieldsOf(p.key);
  const FieldDef* f = findField(fields, p.field);
  ASSERT_NE(f, nullptr) << p.key << " lacks " << p.field;
  EXPECT_EQ(f->type, p.type);
  // For example, ORVTRINV.INI IVA is listed as {'N', 0, -1}, so only its type is checked.
  if (p.width > 0) {
    EXPECT_EQ(f->width, p.width);
  }
  if (p.decimals >= 0) {
    EXPECT_EQ(f->decimals, p.decimals);
  }
}

// Names join key and field, so ORVCLNT.INI and DPTO give "ORVCLNT_INI_DPTO".
INSTANTIATE_TEST_SUITE_P(ByTable, NamedFieldTest, ::testing::ValuesIn(namedFields()), [](const auto& info) {
  return testName(std::string(info.param.key) + "_" + info.param.field);
});

// For each pair, the value read from the first field is written into the second. The target must
// take the source's type and hold its integer part and, for numbers, its decimals.
TEST(Catalog, ValuesCopiedBetweenTablesFitTheirTarget) {
  // A field copied into another table must not be cut on the way.
  struct Copy {
    const char* fromKey;
    const char* fromField;
    const char* toKey;
    const char* toField;
  };
  const Copy copies[] = {
      {"ORVPROD.INI", "NO_PARTE", "ORVTRINV.INI", "NO_PARTE"},
      {"ORVPROD.INI", "NO_PARTE", "ORVACINV.INI", "NO_PARTE"},
      {"ORVPROD.INI", "NO_PARTE", "ORVPRPRV.INI", "NO_PARTE"},
      {"ORVPROD.INI", "NO_PARTE", "ORVCOMPI.INI", "CODART"},
      {"ORVPROD.INI", "NO_PARTE", "KBPRODUC.INI", "NO_PARTE"},
      {"ORVPROD.INI", "DESCRIP", "ORVBUFFC.INI", "DESCRIP"},
      {"ORVPROD.INI", "UNIDAD", "ORVBUFFC.INI", "UNIDAD"},
      {"ORVPROD.INI", "IVA", "ORVBUFFC.INI", "IVA"},
      {"ORVBUFFC.INI", "DESCRIP", "ORVTRINV.INI", "DESCRIP"},
      {"ORVBUFFC.INI", "DSCTO", "ORVTRINV.INI", "DSCTO"},
      {"ORVCLNT.INI", "CODIGO", "ORVTRINV.INI", "PROV_CLI"},
      {"ORVCLNT.INI", "CODIGO", "ORVTRVTS.INI", "CLIENTE"},
      {"ORVCLNT.INI", "CODIGO", "ORVTRCMP.INI", "PROVEED"},
      {"ORVCLNT.INI", "CODIGO", "ORVFRMPG.INI", "CAJERO"},
      {"ORVCLNT.INI", "CODIGO", "ORVCLNT.INI", "VENDED"},
      {"ORVCLNT.INI", "EMPRESA", "ORVPRPRV.INI", "EMPRESA"},
      {"ORVCLNT.INI", "EMPRESA", "CONTEMPR.EST", "EMPRESA"},
      {"ORVCLNT.INI", "NIT", "CONTEMPR.EST", "NIT"},
      {"ORVCLNT.INI", "DIRECCION", "CONTEMPR.EST", "DIR_EMPR"},
      {"ORVNUDOC.INI", "NUM_INI", "ORVTRVTS.INI", "NUMERO"},
      {"ORVNUDOC.INI", "NUM_INI", "ORVTRINV.INI", "NUMERO"},
      {"ORVNUDOC.INI", "NUM_INI", "ORVFRMPG.INI", "NUMERO"},
      {"ORVNUDOC.INI", "NUM_INI", "KBPRODUC.INI", "ORDEN_PROD"},
      {"ORVTRINV.INI", "NUMERO", "ORVACINV.INI", "NM_ULTCMP"},
      {"ORVTRINV.INI", "NUMERO", "ORVACINV.INI", "NM_ULTVTA"},
      {"ORVTRCOB.INI", "NUM_CHE", "ORVBUFPG.INI", "NUM_CHE"},
      {"ORVEMISR.INI", "EMISOR", "ORVFRMPG.INI", "EMISOR"},
      {"CONTEMPR.EST", "CAMINO", "SACLAVES.INI", "CAMINO"},
      {"ORVBALAN.INI", "CONCEPTO", "ORVACPYG.INI", "CONCEPTO"},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(std::string(c.fromKey) + "." + c.fromField + " -> " + c.toKey + "." + c.toField);
    const auto from = fieldsOf(c.fromKey);
    const auto to = fieldsOf(c.toKey);
    const FieldDef* a = findField(from, c.fromField);
    const FieldDef* b = findField(to, c.toField);
    // Both fields must exist before their members are read.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->type, b->type);
    // Compares width minus decimals. For a source N 16,2 the difference is 14, so a target N 14,2
    // fails and N 16,2 passes. For text fields decimals are 0, so this compares the widths
    // directly.
    EXPECT_GE(b->width - b->decimals, a->width - a->decimals);
    // For numbers, the target keeps at least the source's decimals, capped at 2. A source with 6
    // decimals needs only 2 in the target. Non-numeric targets just need non-negative decimals.
    EXPECT_GE(b->decimals, a->type == 'N' ? std::min(a->decimals, 2) : 0);
  }
  // Texts the postings write: "NCCH" + hhmmss, "IN " + number, "DEPOSITO".
  const auto mov = fieldsOf("ORVTRCOB.INI");
  // 11 fits "IN " followed by an eight-character number (3 + 8).
  EXPECT_GE(findField(mov, "COMPROBA")->width, 11);
  EXPECT_GE(findField(mov, "NUM_CHE")->width, 11);
  EXPECT_GE(findField(mov, "DETALLE")->width, 70);  // the detail typed for another movement
  EXPECT_GE(findField(fieldsOf("ORVACPYG.INI"), "CONCEPTO")->width, 21);  // "PAGOS/COMPRAS CONTADO"
  EXPECT_GE(findField(fieldsOf("ORVTRVTS.INI"), "OBSERVAC")->width, 15);  // "FACTURA ANULADA"
  EXPECT_GE(findField(fieldsOf("ORVTRVTS.INI"), "ORIGEN")->width, 3);     // "POS"
}

// ---------------------------------------------------------------------------
// Index tags.

// The fields of a key expression: {name, inside dtos()}.
std::vector<std::pair<std::string, bool>> keyFields(const std::string& expr) {
  // Splits on '+', recording for each part its upper-cased name and whether it was wrapped in
  // dtos(). For example, "NO_PARTE+dtos(FEC_TRA)+FEC_SYS" gives {NO_PARTE, false}, {FEC_TRA,
  // true}, {FEC_SYS, false}.
  std::vector<std::pair<std::string, bool>> out;
  std::size_t start = 0;
  // Uses <= so that a final part after the last '+' is still read. An empty expression yields one
  // empty part.
  while (start <= expr.size()) {
    std::size_t end = expr.find('+', start);
    if (end == std::string::npos) end = expr.size();
    std::string part = expr.substr(start, end - start);
    const std::string up = upper(part);
    // The prefix test comes first, so back() is never called on an empty part.
    if (up.rfind("DTOS(", 0) == 0 && up.back() == ')')
      out.emplace_back(up.substr(5, up.size() - 6), true);
    else
      out.emplace_back(up, false);
    // When end reached the string's end, start becomes size + 1 and the loop stops.
    start = end + 1;
  }
  return out;
}

// Checks one tag against its table. The fatal ASSERTs here end only this helper, so the calling
// test goes on with the next definition.
void checkTag(const IndexDef& d) {
  SCOPED_TRACE(d.indexFile + " " + d.tag + " " + d.keyExpression);
  EXPECT_FALSE(d.tag.empty());
  EXPECT_LE(d.tag.size(), 10u);
  ASSERT_NE(findCatalogEntry(d.structureKey), nullptr) << d.structureKey;
  // The tag's location word must match its table's catalogue location.
  EXPECT_EQ(findCatalogEntry(d.structureKey)->where, d.where);
  const auto fields = fieldsOf(d.structureKey);
  int keyLength = 0;
  for (const auto& [name, isDate] : keyFields(d.keyExpression)) {
    const FieldDef* f = findField(fields, name);
    ASSERT_NE(f, nullptr) << "key field " << name;
    // Only character fields may appear bare and only date fields inside dtos(). A numeric field in
    // a key expression fails.
    EXPECT_EQ(f->type, isDate ? 'D' : 'C') << name;
    keyLength += f->width;
  }
  // Adds the width of each key part, including 8 for a dtos() date, and caps the total at 240. For
  // example, NO_PARTE(20) + FEC_TRA(8) + FEC_SYS(8) + HOR_SYS(8) is 44.
  EXPECT_LE(keyLength, 240);
}

TEST(IndexDefinitions, CompanyTagsFollowTheIndexPass) {
  const auto& defs = companyIndexDefinitions();
  ASSERT_FALSE(defs.empty());
  std::vector<int> steps;
  std::map<std::string, int> lastOrder;
  std::map<std::string, std::set<std::string>> tagsOfFile;
  for (const IndexDef& d : defs) {
    checkTag(d);
    // Every company tag has exactly this filter.
    EXPECT_EQ(d.condition, "!Deleted()");
    // Within each index file, orders run 1, 2, 3 and so on in list order. operator[] starts an
    // unseen file at 0, so its first tag must be order 1.
    EXPECT_EQ(d.order, lastOrder[d.indexFile] + 1) << d.indexFile << " " << d.tag;
    lastOrder[d.indexFile] = d.order;
    // Tag names may not repeat within an index file, even in different case.
    EXPECT_TRUE(tagsOfFile[d.indexFile].insert(upper(d.tag)).second) << d.tag;
    // Records a step only when it differs from the previous one. If a step's tags were split by
    // another step's, the step would appear twice and the comparison below would fail.
    if (steps.empty() || steps.back() != d.step) steps.push_back(d.step);
    // Each table's index file sits with the table and has the step its structure has.
    const auto& pass = structurePassSteps();
    // Each tag's table must be in the structure pass with the same step number.
    const auto it = std::find_if(pass.begin(), pass.end(), [&](const auto& s) { return s.key == d.structureKey; });
    ASSERT_NE(it, pass.end()) << d.structureKey;
    EXPECT_EQ(it->step, d.step);
  }
  // OrvClnt, then OrvProd ... OrvEmisr at steps 3 to 18; kbUsers has no index.
  std::vector<int> expected = {1};
  for (int s = 3; s <= 18; ++s) expected.push_back(s);
  EXPECT_EQ(steps, expected);

  // The differently cased names expect companyIndexesOf to ignore case. The subscripts pick tags
  // by position, so [3] is the fourth tag.
  ASSERT_EQ(companyIndexesOf("orvclnt").size(), 8u);
  EXPECT_EQ(companyIndexesOf("OrvClnt")[3].keyExpression, "NIT");
  EXPECT_EQ(companyIndexesOf("OrvProd")[2].keyExpression, "BARRAS");
  EXPECT_EQ(companyIndexesOf("OrvTrInv")[6].keyExpression, "NO_PARTE+dtos(FEC_TRA)+FEC_SYS+HOR_SYS");
  EXPECT_TRUE(companyIndexesOf("kbUsers").empty());
}

// Tags of files outside the company pass also name the thing that builds them.
TEST(IndexDefinitions, TagsOfOtherFilesReferToExistingFields) {
  for (const IndexDef& d : otherIndexDefinitions()) {
    checkTag(d);
    EXPECT_FALSE(d.builtBy.empty()) << d.tag;
    // Every one of these tags has the "!Deleted()" filter, except in ContEmx1.cdx, where the
    // filter is empty. The file name is compared exactly.
    EXPECT_EQ(d.condition, d.indexFile == "ContEmx1.cdx" ? "" : "!Deleted()") << d.indexFile;
  }
}

// ---------------------------------------------------------------------------
// The type-ordered writer: the n-th value of a type goes into the first
// not-yet-used field of that type; memo fields never receive a value.

struct Value {
  // Type letter of the value being written.
  char type;
  // Field that should receive the value. An empty string means no field should take it.
  const char* intended;
};

struct WriterCase {
  // Description of the case, used as its test name.
  const char* what;
  // Every listed table must place the values the same way.
  std::vector<const char*> keys;
  std::vector<Value> values;
};

// Models the writer's rule. Each value takes the first unused field of its type, or "" when none
// is left. The result has one entry per value, so callers can index it like the values.
std::vector<std::string> placeByType(const std::vector<FieldDef>& fields, const std::vector<Value>& values) {
  std::vector<bool> used(fields.size(), false);
  std::vector<std::string> placed;
  for (const Value& v : values) {
    std::string target;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!used[i] && fields[i].type == v.type) {
        used[i] = true;
        target = fields[i].name;
        break;
      }
    }
    placed.push_back(target);
  }
  return placed;
}

// Eight numeric values, IBASE_A through IBASE_D, then TIVA_A through TIVA_D. They land correctly
// only if these fields follow the header's numeric fields in the table in this order.
std::vector<Value> classValues() {
  return {{'N', "IBASE_A"}, {'N', "IBASE_B"}, {'N', "IBASE_C"}, {'N', "IBASE_D"},
          {'N', "TIVA_A"},  {'N', "TIVA_B"},  {'N', "TIVA_C"},  {'N', "TIVA_D"}};
}

// Takes a by value and appends b, then c. c defaults to empty, so two lists can be joined.
std::vector<Value> join(std::vector<Value> a, const std::vector<Value>& b, const std::vector<Value>& c = {}) {
  a.insert(a.end(), b.begin(), b.end());
  a.insert(a.end(), c.begin(), c.end());
  return a;
}

std::vector<WriterCase> writerCases() {
  // Fields shared by every movement posting. Cases extend it with the tail their posting writes.
  const std::vector<Value> movementHead = {{'C', "CODIGO"}, {'C', "TIP"},   {'C', "NUMERO"},
                                           {'D', "EMISION"}, {'D', "VENCE"}, {'N', "MONTO"},
                                           {'C', "DETALLE"}};
  const std::vector<Value> transactionHead = {
      {'C', "PROV_CLI"}, {'C', "NO_PARTE"},  {'C', "DESCRIP"},   {'C', "TIPO"},
      {'C', "NUMERO"},   {'D', "FEC_TRA"},   {'N', "CANTIDAD"},  {'N', "COSTO_TOT"},
      {'N', "PRECI_TOT"}, {'N', "IVA"},      {'N', "DSCTO"},     {'N', "DSCTITEM"},
      {'C', "BOD"},      {'N', "QEXIST"},    {'N', "VEXIST"},    {'C', "FEC_SYS"},
      {'C', "HOR_SYS"}};
  // Placement depends only on order within a type. Each case therefore lists values in the order
  // the writer sends them. In the purchase header, DIAS must be the table's first N field, and
  // OBSERVAC, the fourth C value after NUMERO, TIPO and PROVEED, must be its fourth C field.
  return {
      {"purchase header (posting and editing)",
       {"ORVTRCMP.INI"},
       join({{'C', "NUMERO"}, {'C', "TIPO"}, {'D', "EMISION"}, {'D', "VENCE"}, {'N', "DIAS"}, {'C', "PROVEED"},
             {'N', "TOTAL_CMP"}, {'N', "IVA"}, {'N', "BASE"}, {'N', "DESC1"}, {'N', "DESC2"}, {'N', "DESC3"}},
            classValues(), {{'C', "OBSERVAC"}})},
      {"sales invoice header (posting and editing)",
       {"ORVTRVTS.INI"},
       join({{'C', "NUMERO"}, {'C', "TIPO"}, {'D', "EMISION"}, {'D', "VENCE"}, {'N', "DIAS"}, {'C', "CLIENTE"},
             {'N', "TOTAL_VTA"}, {'N', "IVA"}, {'N', "BASE"}, {'N', "DSCTO"}},
            classValues(), {{'C', "OBSERVAC"}, {'C', "PRC_PRD"}})},
      {"annulled sales number",
       {"ORVTRVTS.INI"},
       {{'C', "NUMERO"}, {'C', "TIPO"}, {'D', "EMISION"}, {'D', "VENCE"}, {'N', "DIAS"}, {'C', "CLIENTE"},
        {'N', "TOTAL_VTA"}, {'N', "IVA"}, {'N', "BASE"}, {'N', "DSCTO"}, {'C', "OBSERVAC"}}},
      {"point-of-sale header",
       {"ORVTRVTS.INI"},
       join({{'C', "NUMERO"}, {'C', "TIPO"}, {'D', "EMISION"}, {'D', "VENCE"}, {'N', "DIAS"}, {'C', "CLIENTE"},
             {'N', "TOTAL_VTA"}, {'N', "IVA"}, {'N', "BASE"}, {'N', "DSCTO"}},
            classValues(), {{'C', "OBSERVAC"}, {'C', "PRC_PRD"}, {'C', "ORIGEN"}})},
      {"point-of-sale payment row and change row",
       {"ORVFRMP2.INI", "ORVFRMPG.INI"},
       {{'C', "TIPO"}, {'C', "NUMERO"}, {'D', "FECHA_TRA"}, {'C', "TIPO_DOC"}, {'C', "EMISOR"},
        {'C', "NUM_EMISOR"}, {'N', "VALOR_PAGO"}, {'C', "CAJERO"}}},
      // Purchases pass 0 for PRECI_TOT and DSCTITEM in their places.
      {"sales and purchase transaction", {"ORVTRINV.INI"}, transactionHead},
      {"inventory entry, exit, transfer and adjustment transaction",
       {"ORVTRINV.INI", "ORVPDINV.INI"},
       join(transactionHead, {{'C', "OBSERVAC"}})},
      {"credit sale and credit purchase movement",
       {"ORVTRCOB.INI", "ORVTRPAG.INI"},
       join(movementHead, {{'N', "SLD_ACUM"}, {'C', "COMPROBA"}})},
      {"receipt, payment, other movement and deposit",
       {"ORVTRCOB.INI", "ORVTRPAG.INI"},
       join(movementHead, {{'C', "COMPROBA"}, {'C', "NUM_CHE"}})},
      {"post-dated cheque and conversion movement",
       {"ORVTRCOB.INI", "ORVTRPAG.INI"},
       join(movementHead, {{'C', "COMPROBA"}, {'C', "NUM_CHE"}, {'C', "BANCO"}})},
      {"cheque summary row", {"ORVBUFCH.INI"}, {{'C', "CODIGO"}, {'C', "TIP"}, {'N', "MONTO"}}},
      {"supplier price",
       {"ORVPRPRV.INI"},
       {{'C', "NO_PARTE"}, {'C', "PROV_CLI"}, {'C', "EMPRESA"}, {'C', "TIP"}, {'C', "NUMERO"}, {'D', "EMISION"},
        {'N', "CANTIDAD"}, {'N', "COSTO_UNI"}}},
      {"selected document to pay",
       {"ORVBUFPG.INI"},
       {{'C', "DOCUM"}, {'N', "VLR_FAC"}, {'N', "PAGO"}, {'D', "EMISION"}, {'C', "NUM_CHE"}}},
      {"accumulator seeds", {"ORVACCOB.INI", "ORVACPAG.INI"}, {{'C', "CODIGO"}}},
      {"stock accumulator seed", {"ORVACINV.INI"}, {{'C', "NO_PARTE"}}},
      {"terminal activity row", {"KBUSERS.INI"}, {{'C', "TERMINAL"}}},
  };
}

// Checks placeByType itself on a six-field layout before it is trusted against the catalogue.
TEST(TypeOrderedWriter, PlacementRuleOfTheWriter) {
  // Text A, text B, date D, number N into C1 C2 N1 D1 C3 (and a memo that never receives).
  const auto fields = parseStructureText(
      "{{\"C1\",\"C\",5,0},{\"M1\",\"M\",10,0},{\"C2\",\"C\",5,0},{\"N1\",\"N\",5,0},{\"D1\",\"D\",8,0},"
      "{\"C3\",\"C\",5,0}}");
  // C values fill C1, C2 and C3 in order, skipping M1 because no value has type 'M'. The sixth C
  // value finds every C field used and gets "".
  const auto placed = placeByType(fields, {{'C', "C1"}, {'C', "C2"}, {'D', "D1"}, {'N', "N1"}, {'C', "C3"}, {'C', ""}});
  EXPECT_EQ(placed, (std::vector<std::string>{"C1", "C2", "D1", "N1", "C3", ""}));
}

// Prints the case description in failure messages.
void PrintTo(const WriterCase& w, std::ostream* os) { *os << w.what; }

class WriterCaseTest : public ::testing::TestWithParam<WriterCase> {};

// Applies one value list to each listed table. fieldsOf throws if a key is missing.
TEST_P(WriterCaseTest, EachValueLandsInTheIntendedField) {
  const WriterCase& w = GetParam();
  for (const char* key : w.keys) {
    SCOPED_TRACE(key);
    const auto placed = placeByType(fieldsOf(key), w.values);
    for (std::size_t i = 0; i < w.values.size(); ++i)
      EXPECT_EQ(placed[i], w.values[i].intended) << "value " << i + 1 << " of type " << w.values[i].type;
  }
}

// Test names come from the description, for example "accumulator_seeds".
INSTANTIATE_TEST_SUITE_P(Postings, WriterCaseTest, ::testing::ValuesIn(writerCases()),
                         [](const auto& info) { return testName(info.param.what); });

// ---------------------------------------------------------------------------
// Template rows.

void checkTemplateValues(const TemplateTable& t) {
  // The template's structure key must resolve in the catalogue. Its fields then type-check every
  // value in every row.
  const CatalogEntry* e = findCatalogEntry(t.structureKey);
  ASSERT_NE(e, nullptr) << t.structureKey;
  const auto fields = catalogFields(*e);
  // A template table with no rows fails.
  ASSERT_FALSE(t.rows.empty());
  for (const TemplateRow& row : t.rows) {
    std::set<std::string> seen;
    for (const auto& [name, value] : row) {
      SCOPED_TRACE(t.fileName + " " + name + "=" + value);
      // A row may not set the same field twice, even under different case.
      EXPECT_TRUE(seen.insert(upper(name)).second);
      const FieldDef* f = findField(fields, name);
      ASSERT_NE(f, nullptr);
      if (f->type == 'C') {
        // Text limits count code points, so an accented letter counts once though it is two bytes.
        EXPECT_LE(utf8Length(value), static_cast<std::size_t>(f->width));
      } else if (f->type == 'N') {
        std::size_t used = 0;
        const double number = std::stod(value, &used);
        EXPECT_EQ(used, value.size());
        EXPECT_LE(value.size(), static_cast<std::size_t>(f->width));
        (void)number;
      } else {
        // Template rows may fill only text and numeric fields.
        ADD_FAILURE() << "unexpected type " << f->type;
      }
    }
  }
}

// Checks the document-number sequence template row by row, then the codes as a whole.
TEST(TemplateRows, SequencesHaveOneStartedRowPerDocumentCode) {
  const TemplateTable& t = nuDocTemplate();
  checkTemplateValues(t);
  std::multiset<std::string> codes;
  std::set<std::string> descriptions;
  for (const TemplateRow& row : t.rows) {
    // A multiset keeps repeats, so a code listed twice fails the equality below.
    codes.insert(templateValue(row, "T_DOCUM"));
    EXPECT_TRUE(descriptions.insert(templateValue(row, "DESCRIP")).second);
    const std::string first = templateValue(row, "NUM_INI");
    // Every starting number is exactly eight digits.
    EXPECT_EQ(first.size(), 8u);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
        << first;
  }
  EXPECT_EQ(codes, (std::multiset<std::string>{"FV", "FP", "CI", "CE", "IE", "IS", "IT", "IA", "OP"}));
  // Sales invoices and point-of-sale sales share the header table as cash
  // sales; their number ranges must not meet.
  std::string fv, fp;
  for (const TemplateRow& row : t.rows) {
    if (templateValue(row, "T_DOCUM") == "FV") fv = templateValue(row, "NUM_INI");
    if (templateValue(row, "T_DOCUM") == "FP") fp = templateValue(row, "NUM_INI");
  }
  // The point-of-sale range starts at least ten million above the sales-invoice start. For
  // example, FV 00000001 and FP 10000001 differ by exactly 10000000.
  EXPECT_GE(std::stol(fp) - std::stol(fv), 10000000L);
}

TEST(TemplateRows, ConceptPlanHoldsOnlyUserIncomesAndExpenses) {
  const TemplateTable& t = balanTemplate();
  checkTemplateValues(t);
  std::set<std::string> concepts;
  std::set<std::string> kinds;
  for (const TemplateRow& row : t.rows) {
    const std::string text = templateValue(row, "CONCEPTO");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(concepts.insert(text).second) << text;
    kinds.insert(templateValue(row, "TIPO"));
    for (const char* generated : {"VENTAS", "VENTAS CONTADO", "COBROS", "COSTO VENTAS", "PAGOS/COMPRAS CONTADO"})
      EXPECT_NE(text, generated);
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"I", "O"}));
  // Incomes first, as the "Tipo" order lists them.
  bool seenExpense = false;
  for (const TemplateRow& row : t.rows) {
    if (templateValue(row, "TIPO") == "O") seenExpense = true;
    else EXPECT_FALSE(seenExpense) << templateValue(row, "CONCEPTO");
  }
  // Exactly two template tables exist, in this order, with these exact file names.
  ASSERT_EQ(templateTables().size(), 2u);
  EXPECT_EQ(templateTables()[0].fileName, "OrvNuDoc.dbf");
  EXPECT_EQ(templateTables()[1].fileName, "OrvBalan.dbf");
}

}  // namespace
}  // namespace orv::datastore
