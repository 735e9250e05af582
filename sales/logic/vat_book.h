// The VAT books (IMPREIVA "VTS" sales / "CMP" purchases): the parameters
// the dialog hands to the print action "12004" and the book's figures,
// which the layout reads through LIBROIVA().
//
// Parameters: the private MLIBRIVA ("VTS" / "CMP") and the public list
// AVARIMPPYG of ten elements: 1 the order (1 date, 2 number, 3 client or
// supplier), 2 the page numbering (1 continuous, 2 from the number of
// element 3), 3 that number (default 1), 4 and 5 the first and last date,
// 6 and 7 the first and last document number, 8 and 9 the first and last
// client or supplier code (blank ends: no limit), 10 true when the dialog
// was left without printing.
//
// The book: every header of the side issued in the dates (the date index,
// no walk of the others) within the numbers and codes, in the order
// chosen. Per document its base (BASE), VAT (IVA) and total; per class A-D
// its share: the class sums of the header (IBASE_x, TIVA_x, before the
// invoice discount) times (1 - discount/100), rounded per document, the
// rounding cent put on the document's largest class so that the classes
// of every document add up to its BASE and IVA exactly. The rate of a
// class in a document is TIVA_x / IBASE_x × 100 (2 decimals), so the
// totals per rate follow the rates the documents were posted with. Per
// month of issue the same sums. Annulled numbers ("AN") are listed with
// no amounts; point-of-sale sales ("FE" marked "POS") are sales like the
// others. Purchases use the combined discount of DESC1 ... DESC3.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

inline constexpr const char* kVatBookAction = "12004";

struct VatBookParams {
  int order = 1;
  int numbering = 1;
  expr::Number firstPage = expr::Number::fromInt(1);
  expr::Date first, last;
  std::string firstNumber, lastNumber;
  std::string firstParty, lastParty;
  bool left = false;
};

// The dialog's defaults: the first and the last day of the month of `today`.
VatBookParams defaultVatBookParams(expr::Date today);
// To / from AVARIMPPYG.
expr::Value vatBookList(const VatBookParams& p);
VatBookParams vatBookParamsOf(const expr::Value& list, expr::Date today);

struct VatBookRow {
  expr::Date emision;
  std::string tipo, numero, party, name, origin;
  expr::Number base, vat, total;
  std::array<expr::Number, 4> classBase{}, classVat{};
  std::array<expr::Number, 4> classRate{};
};

struct VatSums {
  long documents = 0;
  expr::Number base, vat, total;
};

struct VatBook {
  std::string book;  // "VTS" / "CMP"
  std::string title; // "Libro de IVA en Ventas" / "Libro de IVA en Compras"
  std::vector<VatBookRow> rows;
  std::array<VatSums, 4> classes{};           // A ... D
  std::map<std::string, VatSums> rates;       // rate "16.00" -> sums
  std::vector<std::pair<std::string, VatSums>> months;  // "Marzo/2024" -> sums, in date order
  VatSums total;
  long annulled = 0;
};

// "VTS" or "CMP" (blanks and case ignored); "" otherwise.
std::string vatBookCode(const std::string& book);
std::string vatBookTitle(const std::string& book);

// The book's figures (tables of its own, read only).
VatBook buildVatBook(datastore::Session& s, const std::string& book, const VatBookParams& p);

// LIBROIVA([book [, params]]) for the layout: {title, rows, classes, rates,
// months, totals}; rows {date, type, number, code, name, base, VAT, total,
// origin}; classes {class, base, VAT}; rates {rate, base, VAT}; months
// {month, documents, base, VAT, total}; totals {documents, base, VAT,
// total, annulled}. Defaults: MLIBRIVA and AVARIMPPYG.
// IMPREIVA(book) headless: AVARIMPPYG as it stands (the dialog's defaults
// when it is not a list of ten), element 10 false, MLIBRIVA, then "12004".
void registerVatBookFunctions(datastore::Session& s);

// MLIBRIVA and AVARIMPPYG set and "12004" run; true when printed.
bool printVatBook(datastore::Session& s, const std::string& book, VatBookParams p);

}  // namespace orv::sales
