// The VAT books: parameters, figures and their routines by name.
#include "sales/logic/vat_book.h"

#include <algorithm>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/print_actions.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "inventory/logic/inventory_tables.h"
#include "tables/work_area.h"

namespace orv::sales {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Date;
using expr::Number;
using expr::Value;
using tables::WorkArea;

namespace {

const Number kHundred = Number::fromInt(100);
const Number kOne = Number::fromInt(1);
// Zero at two decimals, so a class with no base shows its rate as 0.00, the same scale as the
// rates computed below.
const Number kZero = Number::fromScaled(0, 2);

// Indexed by month minus one. Month sums are labelled with these names, e.g. "Marzo/2024".
const char* const kMonths[12] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Returns an empty string when the field is missing or not text, so an odd header field reads as
// blank instead of failing.
std::string text(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

// Returns a default Number when the field is missing or not numeric. A discount or class field of
// another type then takes part as that default.
Number number(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isNumber()) ? v->number() : Number();
}

// Returns an empty Date when the field is missing or not a date.
Date date(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isDate()) ? v->date() : Date();
}

// Gives "" when the index is out of range or the element is not text, so callers can read limits
// without checking the list's length.
std::string elementText(const expr::Array& a, std::size_t i) {
  return i < a.size() && a[i].isText() ? a[i].text() : std::string();
}

// Takes the first day of the next month and steps back one day; December rolls over to January of
// the next year. Example: 2024-02-15 gives 2024-03-01, then 2024-02-29.
Date lastDayOfMonth(Date d) {
  const int month = d.month() == 12 ? 1 : d.month() + 1;
  const int year = d.month() == 12 ? d.year() + 1 : d.year();
  return Date::fromYmd(year, month, 1)->plusDays(-1);
}

// Counts one document and adds the three amounts, keeping every running sum at two decimals.
void add(VatSums& s, const Number& base, const Number& vat, const Number& total) {
  ++s.documents;
  s.base = (s.base + base).withScale(2);
  s.vat = (s.vat + vat).withScale(2);
  s.total = (s.total + total).withScale(2);
}

// Amounts rounded per class whose sum is corrected to `whole` on the largest one.
std::array<Number, 4> shares(const std::array<Number, 4>& exact, const Number& whole) {
  std::array<Number, 4> out{};
  Number sum;
  std::size_t largest = 0;
  bool any = false;
  for (std::size_t k = 0; k < 4; ++k) {
    // Each class is rounded on its own first. Example: exact 10.004 and 5.003 with whole 15.01
    // round to 10.00 and 5.00, a sum of 15.00.
    out[k] = exact[k].round(2).withScale(2);
    sum = sum + out[k];
    // The largest class is taken by absolute value among the non-zero exact amounts. On a tie the
    // first class wins, because the compare is strict.
    if (!exact[k].isZero() && (!any || exact[k].abs().compare(exact[largest].abs()) > 0)) {
      largest = k;
      any = true;
    }
  }
  // The gap goes to the largest class; in the example 10.00 + 15.01 - 15.00 gives 10.01. When
  // every exact amount is zero, no class takes the gap.
  if (any) out[largest] = (out[largest] + whole - sum).withScale(2);
  return out;
}

// Builds {label, documents, base, VAT, total}, the element layout of LIBROIVA's month list.
expr::Value sumsValue(const std::string& label, const VatSums& s) {
  return Value::array({Value(label), Value(Number::fromInt(s.documents)), Value(s.base), Value(s.vat), Value(s.total)});
}

}  // namespace

std::string vatBookCode(const std::string& book) {
  // Trimmed and upper-cased, so " vts " gives "VTS". Any other text gives "".
  const std::string b = datastore::upperAscii(trimBoth(book));
  return b == "VTS" || b == "CMP" ? b : std::string();
}

std::string vatBookTitle(const std::string& book) {
  // Any code other than "CMP", including an unknown one, gets the sales title.
  return vatBookCode(book) == "CMP" ? "Libro de IVA en Compras" : "Libro de IVA en Ventas";
}

VatBookParams defaultVatBookParams(Date today) {
  VatBookParams p;
  p.first = *Date::fromYmd(today.year(), today.month(), 1);
  p.last = lastDayOfMonth(today);
  return p;
}

Value vatBookList(const VatBookParams& p) {
  // The ten elements in AVARIMPPYG order. The four number and code limits are padded to eight
  // characters.
  return Value::array({Value(Number::fromInt(p.order)), Value(Number::fromInt(p.numbering)), Value(p.firstPage),
                       Value(p.first), Value(p.last), Value(datastore::padRight(p.firstNumber, 8)),
                       Value(datastore::padRight(p.lastNumber, 8)), Value(datastore::padRight(p.firstParty, 8)),
                       Value(datastore::padRight(p.lastParty, 8)), Value(p.left)});
}

VatBookParams vatBookParamsOf(const Value& list, Date today) {
  // Begins from the month of `today`. A non-array, or a list of fewer than nine elements, returns
  // those defaults unchanged.
  VatBookParams p = defaultVatBookParams(today);
  if (!list.isArray() || !list.array() || list.array()->size() < 9) return p;
  const expr::Array& a = *list.array();
  // Each element replaces its default only when it has the expected type. The order is clamped to
  // 1..3 (7 becomes 3) and the numbering to 1..2.
  if (a[0].isNumber()) p.order = std::clamp(static_cast<int>(a[0].number().toInt()), 1, 3);
  if (a[1].isNumber()) p.numbering = std::clamp(static_cast<int>(a[1].number().toInt()), 1, 2);
  if (a[2].isNumber()) p.firstPage = a[2].number();
  if (a[3].isDate()) p.first = a[3].date();
  if (a[4].isDate()) p.last = a[4].date();
  // The text limits are always replaced; a non-text element clears the limit, which then means no
  // bound.
  p.firstNumber = trimBoth(elementText(a, 5));
  p.lastNumber = trimBoth(elementText(a, 6));
  p.firstParty = trimBoth(elementText(a, 7));
  p.lastParty = trimBoth(elementText(a, 8));
  // Element 10 is optional and counts only when it is a logical true.
  p.left = a.size() > 9 && a[9].isLogical() && a[9].logical();
  return p;
}

VatBook buildVatBook(datastore::Session& s, const std::string& bookName, const VatBookParams& p) {
  VatBook book;
  // An unknown book name builds the sales book.
  book.book = vatBookCode(bookName).empty() ? "VTS" : vatBookCode(bookName);
  book.title = vatBookTitle(book.book);
  const bool sales = book.book == "VTS";
  datastore::AreaKeeper keep(s.ws);
  inventory::OpenedTable headers(s, sales ? "ORVTRVTS" : "ORVTRCMP", sales ? "ORVTRVTX" : "ORVTRCMX", "Libr", true);
  // Without the header table or its "FecEmisi" order, the book returns with only its code and
  // title.
  if (!headers.isOpen() || !headers.setOrder("FecEmisi")) return book;
  // The party table is optional; if it cannot be opened, rows keep blank names.
  inventory::OpenedTable parties(s, "ORVCLNT", "ORVCLNTX", "Clie", true);
  if (parties.isOpen()) parties.setOrder("Codigo");
  WorkArea& h = headers.area();
  // Blank ends widen to 19000101 and 29991231, so the scope then covers every date.
  const Date first = p.first.isEmpty() ? Date::fromDtos("19000101") : p.first;
  const Date last = p.last.isEmpty() ? Date::fromDtos("29991231") : p.last;
  // The scope is set on the date order's dtos keys, so the walk visits only headers issued in the
  // range, already in date order.
  h.setScope(Value(first.dtos()), Value(last.dtos()));
  const char* partyField = sales ? "CLIENTE" : "PROVEED";
  const char* totalField = sales ? "TOTAL_VTA" : "TOTAL_CMP";
  // The limits are padded to eight characters so they compare with the equally padded keys; "12"
  // becomes "12" followed by six blanks.
  const std::string n1 = datastore::padRight(p.firstNumber, 8), n2 = datastore::padRight(p.lastNumber, 8);
  const std::string c1 = datastore::padRight(p.firstParty, 8), c2 = datastore::padRight(p.lastParty, 8);
  for (tables::Status st = h.goTop(); st && !h.eof(); st = h.skip(1)) {
    VatBookRow r;
    r.numero = text(h, "NUMERO");
    r.party = text(h, partyField);
    const std::string numKey = datastore::padRight(trimRight(r.numero), 8);
    const std::string codeKey = datastore::padRight(trimRight(r.party), 8);
    // Each blank limit leaves that side open. Rows outside a given limit are skipped before
    // anything else is read.
    if (!trimBoth(p.firstNumber).empty() && numKey < n1) continue;
    if (!trimBoth(p.lastNumber).empty() && numKey > n2) continue;
    if (!trimBoth(p.firstParty).empty() && codeKey < c1) continue;
    if (!trimBoth(p.lastParty).empty() && codeKey > c2) continue;
    r.emision = date(h, "EMISION");
    r.tipo = trimRight(text(h, "TIPO"));
    if (sales) r.origin = trimRight(text(h, "ORIGEN"));
    // The name is looked up only for a non-blank code, through the key form from
    // accounts::codeKey.
    if (parties.isOpen() && !trimBoth(r.party).empty()) {
      auto hit = parties.area().seek(Value(accounts::codeKey(r.party)));
      if (hit && *hit) r.name = trimRight(text(parties.area(), "EMPRESA"));
    }
    // BASE, IVA and the total are taken as posted, at two decimals.
    r.base = number(h, "BASE").withScale(2);
    r.vat = number(h, "IVA").withScale(2);
    r.total = number(h, totalField).withScale(2);
    Number discount;
    if (sales) {
      // Sales carry one discount percentage in DSCTO.
      discount = number(h, "DSCTO");
    } else {
      // Purchases compound three discounts as 1 - (1 - d1/100)(1 - d2/100)(1 - d3/100), times 100.
      // Example: 10 and 5 give 1 - 0.90 × 0.95 = 0.145, so 14.5.
      discount = ((kOne - (kOne - number(h, "DESC1") / kHundred) * (kOne - number(h, "DESC2") / kHundred) *
                               (kOne - number(h, "DESC3") / kHundred)) *
                  kHundred);
    }
    // The fraction kept after the discount; 14.5 gives 0.855. The class sums are before the
    // discount, so both base and VAT are scaled by it.
    const Number keepPart = kOne - discount / kHundred;
    std::array<Number, 4> exactBase{}, exactVat{};
    const char* cls[4] = {"A", "B", "C", "D"};
    for (std::size_t k = 0; k < 4; ++k) {
      const Number ib = number(h, ("IBASE_" + std::string(cls[k])).c_str());
      const Number tv = number(h, ("TIVA_" + std::string(cls[k])).c_str());
      exactBase[k] = ib * keepPart;
      exactVat[k] = tv * keepPart;
      // The rate comes from the undiscounted sums; 32 over 200 gives 16.00. A zero base gives
      // 0.00, which avoids a division by zero.
      r.classRate[k] = ib.isZero() ? kZero : (tv / ib * kHundred).round(2).withScale(2);
    }
    // Annulled rows are listed but get no class shares, leaving those arrays default, and they are
    // counted apart.
    if (r.tipo != "AN") {
      r.classBase = shares(exactBase, r.base);
      r.classVat = shares(exactVat, r.vat);
    } else {
      ++book.annulled;
    }
    book.rows.push_back(std::move(r));
  }
  // The order chosen.
  auto byNumber = [](const VatBookRow& a, const VatBookRow& b) {
    if (trimRight(a.numero) != trimRight(b.numero)) return trimRight(a.numero) < trimRight(b.numero);
    return a.tipo < b.tipo;
  };
  // Order 1 keeps the date order of the walk. The stable sorts keep date order among rows with
  // equal keys.
  if (p.order == 2)
    std::stable_sort(book.rows.begin(), book.rows.end(), byNumber);
  else if (p.order == 3)
    std::stable_sort(book.rows.begin(), book.rows.end(), [&](const VatBookRow& a, const VatBookRow& b) {
      // Order 3 groups by trimmed party code, then by number.
      if (trimRight(a.party) != trimRight(b.party)) return trimRight(a.party) < trimRight(b.party);
      return byNumber(a, b);
    });
  // The sums: per class, per rate, per month, in all.
  std::map<std::string, VatSums> months;
  std::vector<std::string> monthOrder;
  for (const VatBookRow& r : book.rows) {
    // Annulled rows stay out of every sum.
    if (r.tipo == "AN") continue;
    add(book.total, r.base, r.vat, r.total);
    const std::string month = std::string(kMonths[r.emision.month() - 1]) + "/" + std::to_string(r.emision.year());
    // The "YYYYMM" key from the dtos form, e.g. "20240315" gives "202403". These keys sort by
    // date, unlike the month labels.
    const std::string monthKey = r.emision.dtos().substr(0, 6);
    // Records each month the first time it appears, for the ordering below.
    if (!months.count(monthKey)) monthOrder.push_back(monthKey);
    VatSums& m = months[monthKey];
    add(m, r.base, r.vat, r.total);
    for (std::size_t k = 0; k < 4; ++k) {
      // A class with neither base nor VAT is skipped, so it does not count the document.
      if (r.classBase[k].isZero() && r.classVat[k].isZero()) continue;
      add(book.classes[k], r.classBase[k], r.classVat[k], r.classBase[k] + r.classVat[k]);
      // Rates are keyed by their two-decimal text, so the map orders them as text: "16.00" comes
      // before "5.00".
      add(book.rates[r.classRate[k].withScale(2).toString()], r.classBase[k], r.classVat[k],
          r.classBase[k] + r.classVat[k]);
    }
  }
  // Sorting the "YYYYMM" keys gives chronological order.
  std::sort(monthOrder.begin(), monthOrder.end());
  for (const std::string& key : monthOrder) {
    // Turns the key back into a label; "202403" gives "Marzo/2024".
    const int year = std::stoi(key.substr(0, 4)), month = std::stoi(key.substr(4, 2));
    book.months.push_back({std::string(kMonths[month - 1]) + "/" + std::to_string(year), months[key]});
  }
  return book;
}

bool printVatBook(datastore::Session& s, const std::string& book, VatBookParams p) {
  // The parameters come by value, and element 10 is set false so the layout sees a print rather
  // than a dialog that was left.
  p.left = false;
  auto& vars = s.rt.vars();
  // The public variable is declared only when missing, then always overwritten.
  if (!vars.exists("AVARIMPPYG")) vars.declarePublic("AVARIMPPYG");
  vars.set("AVARIMPPYG", vatBookList(p));
  // The pushed scope limits MLIBRIVA to the print action. It is popped on the normal path and on
  // an exception, so the scope stack stays balanced.
  vars.pushScope();
  vars.declarePrivate("MLIBRIVA", Value(vatBookCode(book).empty() ? std::string("VTS") : vatBookCode(book)));
  bool printed = false;
  try {
    printed = accounts::runPrintAction(s, kVatBookAction);
  } catch (...) {
    vars.popScope();
    throw;
  }
  vars.popScope();
  return printed;
}

void registerVatBookFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  // The session is captured by pointer, so it must outlive the registered functions.
  datastore::Session* ss = &s;
  f.add("LIBROIVA", [ss](expr::Runtime& rt, std::vector<Value>& a) {
    expr::Args args("LIBROIVA", a);
    std::string book;
    // The book comes from the first argument when it is text, otherwise from MLIBRIVA.
    if (args.has(0) && args.at(0).isText()) book = args.at(0).text();
    if (book.empty()) {
      const Value* v = rt.vars().find("MLIBRIVA");
      if (v && v->isText()) book = v->text();
    }
    Value list;
    // The parameters come from the second argument, else from AVARIMPPYG. With neither, the empty
    // Value yields the current month's defaults.
    if (args.has(1)) {
      list = args.at(1);
    } else if (const Value* v = rt.vars().find("AVARIMPPYG")) {
      list = *v;
    }
    const VatBook b = buildVatBook(*ss, book, vatBookParamsOf(list, Date::today()));
    expr::Array rows, classes, rates, months;
    for (const VatBookRow& r : b.rows)
      rows.push_back(Value::array({Value(r.emision), Value(r.tipo), Value(r.numero), Value(r.party), Value(r.name),
                                   Value(r.base), Value(r.vat), Value(r.total), Value(r.origin)}));
    // Always four class entries, A to D, including zero ones.
    for (std::size_t k = 0; k < 4; ++k)
      classes.push_back(Value::array({Value(std::string(1, static_cast<char>('A' + k))), Value(b.classes[k].base),
                                      Value(b.classes[k].vat)}));
    for (const auto& [rate, sums] : b.rates)
      rates.push_back(Value::array({Value(*Number::parse(rate)), Value(sums.base), Value(sums.vat)}));
    for (const auto& [month, sums] : b.months) months.push_back(sumsValue(month, sums));
    const Value totals = Value::array({Value(Number::fromInt(b.total.documents)), Value(b.total.base),
                                       Value(b.total.vat), Value(b.total.total), Value(Number::fromInt(b.annulled))});
    return Value::array({Value(b.title), Value::array(std::move(rows)), Value::array(std::move(classes)),
                         Value::array(std::move(rates)), Value::array(std::move(months)), totals});
  });
  f.add("IMPREIVA", [ss](expr::Runtime& rt, std::vector<Value>& a) {
    expr::Args args("IMPREIVA", a);
    const std::string book = args.has(0) && args.at(0).isText() ? vatBookCode(args.at(0).text()) : std::string();
    // Only "VTS" or "CMP", in any case or padding, is accepted; anything else fails the call.
    if (book.empty()) args.fail("IMPREIVA: el libro debe ser \"VTS\" o \"CMP\"");
    const Value* list = rt.vars().find("AVARIMPPYG");
    VatBookParams p = defaultVatBookParams(Date::today());
    // Uses the same nine-element test as vatBookParamsOf; a shorter or absent list prints with the
    // current month's defaults.
    if (list && list->isArray() && list->array() && list->array()->size() >= 9) p = vatBookParamsOf(*list, Date::today());
    return Value(printVatBook(*ss, book, p));
  });
}

}  // namespace orv::sales
