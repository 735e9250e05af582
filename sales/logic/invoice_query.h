// CONSULTFAC's logic: the posted invoices of one side of the business
// (sales "CLIE" over OrvTrVts, purchases "PROV" over OrvTrCmp), the kind and
// date selection, the running totals and the period label.
//
//   auto q = InvoiceQuery::open(s, "CLIE", true);  // tables, values, totals of everything
//   q->setKind(1);                                  // CELSCOPE "1": credit only
//   q->setRange(first, last);  q->HACEFILTRO();     // the date range
//   q->totals();  q->headers();                     // NRECS ... and the grid's area
//
// Named values (private to the query's scope, or publics for a script),
// also read by the editors and the print actions "12001" / "12002":
//   NTIPFAC (1 all, 2 credit, 3 cash), CELSCOPE ("0", "1", "2"), DFECINI,
//   DFECFIN (empty: no range), NRECS, NBASE, NIVAS, NTOTFACS, CPERIODO (the
//   period label), CLADOFAC (the side), CALIFACS (the headers' alias).
//
// Selection: kind "0" in order NumTipo, "1" / "2" in order TipoNumero
// limited to the credit / cash type. With a date range the selection goes
// through the date index (the other dates are never read): in order
// FecEmisi limited to the range, or TipoEmVta limited to the kind and the
// range (purchases: FecEmisi and the kind as a filter), so the listing
// shows the range in date order. The totals are summed over the same
// selection, by a walk shown under a progress meter ("Procesando
// información. Por favor espere....."; the screen is refreshed every 150
// records).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}
namespace orv::ui {
class Progress;
}

namespace orv::sales {

inline constexpr const char* kProcessing = "Procesando información. Por favor espere.....";

struct QuerySide {
  const char* side;          // "CLIE" / "PROV"
  const char* tableVar;      // ORVTRVTS / ORVTRCMP
  const char* indexVar;
  const char* partyField;    // CLIENTE / PROVEED
  const char* totalField;    // TOTAL_VTA / TOTAL_CMP
  const char* creditType;    // "FC" / "CC"
  const char* cashType;      // "FE" / "CE"
  const char* title;         // the screen's title
  const char* listAction;    // "12001" / "12002"
  const char* detailRoutine; // DETALLEFAC / DETALLFCMP
  const char* editRoutine;   // EDITAFAC / EDITAFACCM
};
// nullptr for a side other than "CLIE" / "PROV" (case and blanks ignored).
const QuerySide* querySide(std::string_view side);

struct QueryTotals {
  long count = 0;
  expr::Number base, vat, total;
};

class InvoiceQuery {
 public:
  // The opening: tables, values, the totals of every header and the period
  // label of the issue dates. nullptr when the tables cannot be opened (told).
  static std::unique_ptr<InvoiceQuery> open(datastore::Session& s, std::string_view side, bool privateValues);
  ~InvoiceQuery();
  InvoiceQuery(const InvoiceQuery&) = delete;
  InvoiceQuery& operator=(const InvoiceQuery&) = delete;

  const QuerySide& side() const { return side_; }
  // The grid's area (the selection, in its order); nullptr when closed.
  tables::WorkArea* headers();
  tables::WorkArea* parties();  // the register, unfiltered

  // The kind choice 1 (all), 2 (credit), 3 (cash): NTIPFAC, CELSCOPE, SUMDATFACS.
  void setKind(int choice);
  // SUMDATFACS: the kind and, when both dates are set, the range; totals.
  QueryTotals SUMDATFACS();
  // HACEFILTRO: the kind and the range (set by RANGFECFAC); totals.
  QueryTotals HACEFILTRO();
  // RANGFECFAC's dates: both empty → today; only the first empty → today;
  // only the last empty → the first. DFECINI, DFECFIN and the period label.
  void setRange(expr::Date first, expr::Date last);
  // The totals of the current selection, recomputed (after an edit); the
  // current record is kept.
  QueryTotals recomputeTotals();
  QueryTotals totals() const { return totals_; }
  std::string periodLabel() const;

  // The party line of the current row: code + " - " + name.
  std::string partyLine();
  // Moves the grid's area to a header record (after an edit: the new one).
  bool standOn(std::uint32_t recno);

  // "[" + month + "/" + year + " a " + month + "/" + year + "]"; "[Sin movimiento]" for empty dates.
  static std::string periodText(expr::Date first, expr::Date last);

 private:
  InvoiceQuery(datastore::Session& s, const QuerySide& side) : s_(s), side_(side) {}
  bool openTables();
  void declare(const char* name, expr::Value v);
  void select(bool withRange);
  // The walk of the selection summing the totals, under a progress meter
  // with "Procesando información. Por favor espere....." (select: the
  // selection made first, inside the meter).
  QueryTotals walk(bool select, bool withRange);
  QueryTotals sum(bool withRange, ui::Progress& meter);
  void publish(const QueryTotals& t);
  expr::Date date(const char* name) const;
  std::string scope() const;

  datastore::Session& s_;
  const QuerySide& side_;
  bool scoped_ = false;
  bool privateValues_ = false;
  std::string headersAlias_, sumAlias_, partiesAlias_;
  QueryTotals totals_;
  bool rangeApplied_ = false;
  long kindCounts_[2] = {0, 0};  // credit and cash headers seen by the last walk of everything
};

// The query of the open query screen (set by the screen), else the
// script's (opened by SUMDATFACS / HACEFILTRO when none is).
void setScreenQuery(datastore::Session& s, InvoiceQuery* query);
InvoiceQuery* currentQuery(datastore::Session& s, std::string_view side, bool open);

}  // namespace orv::sales
