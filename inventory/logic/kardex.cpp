// Kardex and statistics of the product card.
#include "inventory/logic/kardex.h"

#include "accounts/logic/print_actions.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/stock_row.h"
#include "inventory/logic/transaction.h"
#include "tables/work_area.h"

namespace orv::inventory {

using expr::Date;
using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

const char* const kMonths[12] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
const char* const kMonthsShort[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                      "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// The full month name, a slash and the unpadded year; a month outside 1..12 gives an empty name
// before the slash.
std::string monthYear(Date d) { return std::string(monthName(d.month())) + "/" + std::to_string(d.year()); }

// Remembers the record (or the end) and returns to it.
class PositionKeeper {
 public:
  // Taken at construction, before the caller moves the area: the record number and whether the
  // area stood past the last row.
  explicit PositionKeeper(WorkArea& a) : a_(a), recno_(a.recno()), atEnd_(a.eof()) {}
  ~PositionKeeper() {
    // Past the end is restored by goBottom then skip(1); if goBottom fails, for example on an
    // empty view, the area is left where it is.
    if (!atEnd_) {
      a_.goTo(recno_);
    } else if (a_.goBottom()) {
      a_.skip(1);
    }
  }

 private:
  WorkArea& a_;
  std::uint32_t recno_;
  bool atEnd_;
};

// An empty Date when FEC_TRA is missing or is not a date.
Date dateOf(WorkArea& a) {
  auto v = a.get("FEC_TRA");
  return (v && v->isDate()) ? v->date() : Date();
}

std::string yearText(int year) {
  std::string y = std::to_string(year);
  // Left-pads with zeros to four characters: 987 gives "0987"; years with four or more digits are
  // unchanged.
  return std::string(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
}

}  // namespace

// The range check keeps the index inside the twelve-entry tables.
const char* monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }
const char* monthAbbreviation(int month) { return month >= 1 && month <= 12 ? kMonthsShort[month - 1] : ""; }

Status limitToProduct(WorkArea& kardex, std::string_view code) {
  // The filter is cleared first so the scope alone decides the rows; both scope bounds are the
  // padded code.
  ORV_RETURN_IF_ERROR(kardex.setFilter(""));
  const std::string key = productKey(code);
  ORV_RETURN_IF_ERROR(kardex.setScope(Value(key), Value(key)));
  return kardex.goTop();
}

std::string periodLabel(WorkArea& kardex) {
  PositionKeeper keep(kardex);
  // An area with no visible row gets the fixed label; PositionKeeper puts the area back on return.
  if (!kardex.goTop() || kardex.eof()) return "[Sin movimiento]";
  const Date first = dateOf(kardex);
  // Control1 sorts by date within the product, so the first and last visible rows give the
  // earliest and latest dates.
  kardex.goBottom();
  const Date last = dateOf(kardex);
  return periodLabel(first, last);
}

std::string periodLabel(Date from, Date to) { return "[" + monthYear(from) + " a " + monthYear(to) + "]"; }

KardexFilter completeFilter(Date from, Date to, Date today) {
  KardexFilter f;
  // Both dates empty give today..today; only "from" empty gives today..to; only "to" empty gives
  // from..from.
  if (from.isEmpty() && to.isEmpty()) {
    from = today;
    to = today;
  } else if (from.isEmpty()) {
    from = today;
  } else if (to.isEmpty()) {
    to = from;
  }
  f.from = from;
  f.to = to;
  return f;
}

bool checkFilterWarehouse(datastore::Session& s, std::string_view code) {
  const std::string c = datastore::trimBoth(code);
  // The code is compared after trimming, so " 2 " passes; any other text, including "", shows the
  // warning.
  if (c == "1" || c == "2" || c == "3" || c == "4") return true;
  s.ui.message("Bodega debe ser 1,2,3 ó 4", "Atención.....", ui::Icon::Warning);
  return false;
}

Status applyFilter(WorkArea& kardex, std::string_view code, const KardexFilter& f) {
  ORV_RETURN_IF_ERROR(kardex.setFilter(""));
  const std::string key = productKey(code);
  // Each bound is the 20-character key followed by dtos of the date, so the scope covers the
  // product's rows from f.from to f.to inclusive.
  ORV_RETURN_IF_ERROR(kardex.setScope(Value(key + f.from.dtos()), Value(key + f.to.dtos())));
  const std::string low = datastore::trimBoth(f.fromWarehouse), high = datastore::trimBoth(f.toWarehouse);
  // Warehouses are limited by a filter that compares BOD as text with the trimmed codes; it
  // applies on top of the date scope.
  ORV_RETURN_IF_ERROR(kardex.setFilter("BOD >= \"" + low + "\" .AND. BOD <= \"" + high + "\""));
  return kardex.goTop();
}

KardexRow kardexRow(const Transaction& t) {
  const MovementType& type = movementTypeOf(t.tipo);
  KardexRow r;
  // A type with an empty shownAs falls back to the stored type code without its trailing blanks.
  const std::string shown = *type.shownAs ? std::string(type.shownAs) : datastore::trimRight(t.tipo);
  r.docum = shown + " " + t.numero;
  r.mov = type.kardexLabel;
  r.unitValue = divideRounded(type.sale ? t.preciTot : t.costoTot, t.cantidad, 2);
  r.entries = money(Number());
  r.exits = money(Number());
  // Both columns start at zero and effectOf fills at most one of them. Under BySign an exit's
  // quantity is negative, so -5 is shown as 5 under exits.
  switch (effectOf(type, t.cantidad)) {
    case Effect::In:
      r.entries = money(t.cantidad);
      break;
    case Effect::Out:
      r.exits = money(type.direction == Direction::BySign ? t.cantidad.negate() : t.cantidad);
      break;
    case Effect::ValueOnly:
      break;
  }
  // The cost is negated only for Direction::Exit; a BySign type keeps the sign stored in
  // COSTO_TOT.
  r.cost = money(type.direction == Direction::Exit ? t.costoTot.negate() : t.costoTot);
  return r;
}

KardexSums SUMENTSAL(WorkArea& kardex) {
  KardexSums sums;
  sums.entries = money(Number());
  sums.exits = money(Number());
  PositionKeeper keep(kardex);
  const TransactionFields tf(kardex);
  // The walk ends at the end of the view or at the first goTop or skip that fails. The last*
  // fields come from the last row visited.
  for (Status st = kardex.goTop(); st && !kardex.eof(); st = kardex.skip(1)) {
    const Transaction t = tf.read(kardex);
    const KardexRow r = kardexRow(t);
    ++sums.rows;
    sums.entries = money(sums.entries + r.entries);
    sums.exits = money(sums.exits + r.exits);
    sums.lastQexist = t.qexist;
    sums.lastVexist = t.vexist;
  }
  return sums;
}

std::vector<std::string> PUTANIOS(int first, int last) {
  std::vector<std::string> out;
  // Counts down from last to first: PUTANIOS(1, 3) gives "0003", "0002", "0001". If first > last,
  // the list is empty.
  for (int y = last; y >= first; --y) out.push_back(yearText(y));
  return out;
}

std::pair<int, int> movementYears(WorkArea& area, std::string_view code, int currentYear) {
  // Both years are currentYear when the scope fails, when there is no row, or when either date is
  // empty (year <= 0). The area is left scoped to the product.
  if (!limitToProduct(area, code) || area.eof()) return {currentYear, currentYear};
  const int first = dateOf(area).year();
  area.goBottom();
  const int last = dateOf(area).year();
  area.goTop();
  if (first <= 0 || last <= 0) return {currentYear, currentYear};
  return {first, last};
}

MonthlySums monthlySums(WorkArea& area, std::string_view code, int year) {
  MonthlySums m;
  // Every month and both totals start at zero, so a failed FILTRMES returns all zeros.
  for (auto& n : m.entries) n = money(Number());
  for (auto& n : m.exits) n = money(Number());
  m.totalEntries = money(Number());
  m.totalExits = money(Number());
  // Month 0 and kind 0 select the product's rows for the whole year, with no direction filter.
  if (!FILTRMES(area, code, 0, 0, year)) return m;
  const TransactionFields tf(area);
  for (Status st = area.goTop(); st && !area.eof(); st = area.skip(1)) {
    const Transaction t = tf.read(area);
    const int month = t.fecTra.month();
    // Rows without a valid month are left out of every month and out of the totals.
    if (month < 1 || month > 12) continue;
    const KardexRow r = kardexRow(t);
    auto& in = m.entries[static_cast<std::size_t>(month - 1)];
    auto& out = m.exits[static_cast<std::size_t>(month - 1)];
    in = money(in + r.entries);
    out = money(out + r.exits);
    m.totalEntries = money(m.totalEntries + r.entries);
    m.totalExits = money(m.totalExits + r.exits);
  }
  // Leaves the area on its first row, still under the year's scope.
  area.goTop();
  return m;
}

Status FILTRMES(WorkArea& area, std::string_view code, int month, int kind, int year) {
  ORV_RETURN_IF_ERROR(area.setFilter(""));
  // The key is the padded code, the four-character year and, for month 1..12, two digits: month 3
  // appends "03". It works as a prefix of Control1's dtos part.
  std::string key = productKey(code) + yearText(year);
  if (month >= 1 && month <= 12) key += (month < 10 ? "0" : "") + std::to_string(month);
  ORV_RETURN_IF_ERROR(area.setScope(Value(key), Value(key)));
  // Kind 1 filters to entries and kind 2 to exits; any other kind adds no filter.
  if (kind == 1 || kind == 2) ORV_RETURN_IF_ERROR(area.setFilter(directionFilter(kind == 1)));
  return area.goTop();
}

std::string PONETERCERO(WorkArea* clients, const Transaction& t) {
  const MovementType& type = movementTypeOf(t.tipo);
  // A type with a description returns it without looking at clients.
  if (*type.description) return type.description;
  if (!clients || (!type.purchase && !type.sale)) return {};
  // The order is saved here and put back below, whatever happens. PositionKeeper's destructor then
  // restores the record after that.
  const int order = clients->order();
  PositionKeeper keep(*clients);
  std::string name;
  if (clients->setOrder("DepCodi")) {
    // The key is "PROV" for purchases or "CLIE" for sales, plus the party code trimmed and padded
    // to 8 characters.
    const std::string key = std::string(type.purchase ? "PROV" : "CLIE") + datastore::padRight(datastore::trimRight(t.provCli), 8);
    auto hit = clients->seek(Value(key));
    if (hit && *hit) {
      auto v = clients->get("EMPRESA");
      if (v && v->isText()) name = datastore::trimRight(v->text());
    }
  }
  clients->setOrder(order);
  return name;
}

CostDetail costDetail(const Transaction& t) {
  CostDetail d;
  // The average of the running stock value over quantity; when that rounds to zero, the movement's
  // own unit cost is used instead.
  d.averageCost = divideRounded(t.vexist, t.qexist, 6);
  if (d.averageCost.isZero()) d.averageCost = divideRounded(t.costoTot, t.cantidad, 6);
  d.total = t.costoTot;
  d.invoiceDiscount = t.dscto;
  d.itemDiscount = t.dsctItem;
  return d;
}

bool REIMPRINV(datastore::Session& s, const Transaction& t) {
  const MovementType& type = movementTypeOf(t.tipo);
  // A type without a reprint action returns false without setting any variable.
  if (!*type.reprint) return false;
  auto& vars = s.rt.vars();
  // The variables are set before the action runs, so the report can read them.
  vars.set("MTIPO", Value(t.tipo));
  vars.set("MNUMERO", Value(t.numero));
  vars.set("MCODIGO", Value(t.provCli));
  vars.set("MBOD", Value(t.bod));
  return accounts::runPrintAction(s, type.reprint);
}

}  // namespace orv::inventory
