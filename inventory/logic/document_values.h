// What the documents being entered share (purchase, sales invoice, point of
// sale, inventory documents, the corrections of posted invoices): their
// named values, the tables they open under aliases of their own, and the
// readers of a record's fields.
//
//   class SalesInvoice : ..., private inventory::DocumentValues { ... };
//   useScope(privateValues);                  // a scope of its own, or publics
//   declare("MCODIGO", blanks(8));            // private or public as chosen
//   Number d = number("MDSCTO");              // a number, or a text read as one
//   openDocumentTables(s, {{"ORVCLNT", "ORVCLNTX", "Clie", "Codigo", nullptr, &clientsAlias_}});
//   closeDocumentTables(s, {&clientsAlias_}); // the areas still open
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

// A field of the current record when it holds that type; empty (blank text,
// 0, empty date) otherwise.
std::string fieldText(const tables::WorkArea& a, const char* field);
expr::Number fieldNumber(const tables::WorkArea& a, const char* field);
expr::Date fieldDate(const tables::WorkArea& a, const char* field);

// `width` blanks; a zero carrying `decimals` decimals.
expr::Value blanks(std::size_t width);
expr::Value zero(int decimals);
// The text without its trailing blanks, padded with blanks to `width`.
std::string padded(const std::string& text, std::size_t width);
// The position of a VAT class "A" ... "D" (blanks and case ignored), -1 otherwise.
int vatClassIndex(const std::string& civa);

// The named values of a document. Readers are lenient: a number also from a
// text that reads as one, a date also from a date text, a logical also from
// "S"; an undeclared name reads empty.
class DocumentValues {
 public:
  explicit DocumentValues(datastore::Session& s) : vs_(s) {}
  ~DocumentValues();  // the scope of its own released
  DocumentValues(const DocumentValues&) = delete;
  DocumentValues& operator=(const DocumentValues&) = delete;

 protected:
  // `privateValues`: the values declared from now on belong to a scope of
  // their own, released with the document (a screen); otherwise they are
  // publics that a script assigns.
  void useScope(bool privateValues);
  bool privateValues() const { return privateValues_; }
  void declare(const char* name, expr::Value value);
  void set(const char* name, expr::Value value);
  expr::Value value(const char* name) const;
  std::string text(const char* name) const;
  expr::Number number(const char* name) const;
  expr::Date date(const char* name) const;
  bool logical(const char* name) const;
  // One value per field of the table ("M" + field name), blank: numbers a
  // zero with the field's decimals. Nothing when the table is not open.
  void declareFieldValues(const tables::WorkArea* table);
  // The same values set back to blank (the document reset), but for the
  // field `except` when given.
  void blankFieldValues(const tables::WorkArea* table, const char* except = nullptr);
  // The payment term settled before a posting: cash has 0 days and falls
  // due on the issue date; credit without a due date falls due MDIAS days
  // after MEMISION.
  void settleDueDate(bool onCredit, const expr::Date& issued);

 private:
  void fieldValues(const tables::WorkArea* table, bool declaring, const char* except);

  datastore::Session& vs_;
  bool privateValues_ = false;
  bool scoped_ = false;
};

// Exact readers of named values (the corrections' values, loaded from the
// stored records): a number only from a number, a date only from a date.
struct ExactValues {
  datastore::Session& s;
  expr::Value get(const char* name) const;
  std::string text(const char* name) const;
  expr::Number number(const char* name) const;
  expr::Date date(const char* name) const;
  void set(const char* name, expr::Value value) const;
  // As DocumentValues::settleDueDate.
  void settleDueDate(bool onCredit, const expr::Date& issued) const;
  // One value per field of the current record ("M" + field name) set to
  // the field's value.
  void setRecord(tables::WorkArea& record) const;
  // A value declared private to the current scope, or public.
  void declare(bool privateValue, const char* name, expr::Value value) const;
};

// The movement a posted document of type `tip` ("FC", "CC") and number
// `number` left for `code` in the account movements `movi` (seek by code
// and number, COMPROBA = tip + number): its record number, 0 when there is
// none (or no area).
std::uint32_t documentMovement(tables::WorkArea* movi, const std::string& code, const std::string& number,
                               const std::string& tip);

// One table a document opens: the path and index named values, the alias
// prefix, the order tag, an optional filter, and where the fresh alias goes.
struct DocumentTable {
  const char* var;
  const char* indexVar;
  const char* prefix;
  const char* tag;
  const char* filter;
  std::string* alias;
};

// Opens each table shared ("S") under a fresh alias (GETNEWALIAS), ordered
// by its tag, filtered, at its top; the selected area stays as it was.
// False at the first that fails (told); the aliases opened so far are set,
// so closeDocumentTables releases them.
bool openDocumentTables(datastore::Session& s, std::initializer_list<DocumentTable> tables);
// Closes the areas of the aliases given that are still open.
void closeDocumentTables(datastore::Session& s, std::initializer_list<const std::string*> aliases);

}  // namespace orv::inventory
