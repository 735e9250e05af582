// The generated rows summed from the transactions of a period.
#include "statement/logic/transaction_sums.h"

#include <algorithm>
#include <chrono>

#include "inventory/logic/inventory_tables.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::statement {

using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

const std::array<GeneratedRowName, kGeneratedRows>& generatedRows() {
  // The table is built once as a function-local static. Its order matches the GeneratedRow enum,
  // so rows[kCollections] is "COBROS".
  static const std::array<GeneratedRowName, kGeneratedRows> rows = {{{"VENTAS", "1P"},
                                                                     {"VENTAS CONTADO", "1F"},
                                                                     {"COBROS", "1F"},
                                                                     {"COSTO VENTAS", "2P"},
                                                                     {"PAGOS/COMPRAS CONTADO", "2F"}}};
  return rows;
}

void addInventoryLine(TransactionSums& sums, std::string_view tipo, int month, const Number& preciTot,
                      const Number& costoTot) {
  // Lines with a month outside 1..12 or a tipo shorter than two characters are ignored. Only the
  // first two characters count, so "FEX1" is treated as "FE".
  if (month < 1 || month > 12 || tipo.size() < 2) return;
  const std::size_t m = static_cast<std::size_t>(month - 1);
  const std::string_view t = tipo.substr(0, 2);
  // Example: an "FE" line with PRECI_TOT 100 and COSTO_TOT 60 adds 100 to VENTAS and to VENTAS
  // CONTADO, and 60 to COSTO VENTAS.
  if (t == "FC" || t == "FE") {
    sums.rows[kSales][m] = sums.rows[kSales][m] + preciTot;
    sums.rows[kCostOfSales][m] = sums.rows[kCostOfSales][m] + costoTot;
    if (t == "FE") sums.rows[kCashSales][m] = sums.rows[kCashSales][m] + preciTot;
  } else if (t == "CE") {
    // "CE" feeds the same kOutflows row that the payable movements fill in sumMovements.
    sums.rows[kOutflows][m] = sums.rows[kOutflows][m] + costoTot;
  }
}

namespace {

bool lowersBalance(const Number& monto) { return monto.sign() < 0; }

bool holdsDeposit(std::string_view comproba) { return comproba.find("DEPOSITO") != std::string_view::npos; }

}  // namespace

bool isCollection(std::string_view comproba, const Number& monto) {
  // Both conditions need a negative amount. The voucher must start with "IN" or contain "DEPOSITO"
  // anywhere.
  return lowersBalance(monto) && (comproba.substr(0, 2) == "IN" || holdsDeposit(comproba));
}

bool isOutflowPayment(std::string_view comproba, const Number& monto) {
  return lowersBalance(monto) && (comproba.substr(0, 2) == "EG" || holdsDeposit(comproba));
}

namespace {

// The meter follows the dates walked: three tables, each over the period's days.
class DateMeter {
 public:
  // days_ is at least 1, so the meter total is never zero. Example: 1 to 31 January gives 31 days
  // and a total of 93.
  DateMeter(const SumProgress& p, expr::Date first, expr::Date last)
      : p_(p), first_(first), days_(std::max<long>(1, last.julian() - first.julian() + 1)) {
    if (p_.meter) p_.meter->setTotal(3 * days_);
  }
  void table(int index) {
    table_ = index;
    show(first_);
  }
  // One record read, dated `d`.
  void step(expr::Date d) {
    ++count_;
    // The tick runs every 500 records whether or not a meter is present.
    if (p_.tick && count_ % 500 == 0) p_.tick();
    // The meter is redrawn at most every 1024 records and no more than once per 100 ms, which
    // keeps repaints rare on large tables.
    if (!p_.meter || (count_ & 1023) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    show(d);
  }
  void finish() {
    if (p_.meter) p_.meter->setValue(3 * days_);
  }

 private:
  void show(expr::Date d) {
    if (!p_.meter) return;
    // The offset into the period is clamped to 0..days_. Example: table 1, a record dated the 10th
    // of a period starting on the 1st, shows days_ + 9.
    const long into = std::clamp<long>(d.julian() - first_.julian(), 0, days_);
    p_.meter->setValue(table_ * days_ + into);
  }

  const SumProgress& p_;
  expr::Date first_;
  long days_;
  int table_ = 0;
  long count_ = 0;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

Status openScoped(inventory::OpenedTable& t, const char* tag, expr::Date first, expr::Date last) {
  // A table that is not open but reports no error of its own gets an I/O error status, so the
  // caller still sees a failure.
  if (!t.isOpen()) return t.status().isOk() ? Status::ioError("tabla no abierta") : t.status();
  if (!t.setOrder(tag)) return t.status();
  WorkArea& a = t.area();
  // The scope on the date order's dtos keys limits the walk to first..last. goTop then lands on
  // the first record in scope.
  ORV_RETURN_IF_ERROR(a.setScope(Value(first.dtos()), Value(last.dtos())));
  return a.goTop();
}

int fieldOrFail(const WorkArea& a, const char* name, Status& st) {
  const int p = a.fieldPos(name);
  // Only the first missing field is recorded in st. Later lookups still return negative positions,
  // and callers stop on st before reading.
  if (p < 0 && st.isOk()) st = Status::invalid(std::string(a.alias()) + ": falta el campo " + name);
  return p;
}

std::string textAt(const WorkArea& a, int pos) {
  auto v = a.get(pos);
  return (v && v->isText()) ? v->text() : std::string();
}

Number numberAt(const WorkArea& a, int pos) {
  auto v = a.get(pos);
  return (v && v->isNumber()) ? v->number() : Number();
}

expr::Date dateAt(const WorkArea& a, int pos) {
  auto v = a.get(pos);
  return (v && v->isDate()) ? v->date() : expr::Date();
}

Status sumInventory(datastore::Session& s, expr::Date first, expr::Date last, TransactionSums& sums,
                    DateMeter& meter) {
  inventory::OpenedTable t(s, "ORVTRINV", "ORVTRINX", "PyGI");
  ORV_RETURN_IF_ERROR(openScoped(t, "FecTraTipo", first, last));
  WorkArea& a = t.area();
  Status st;
  const int tipo = fieldOrFail(a, "TIPO", st), fecha = fieldOrFail(a, "FEC_TRA", st),
            precio = fieldOrFail(a, "PRECI_TOT", st), costo = fieldOrFail(a, "COSTO_TOT", st);
  ORV_RETURN_IF_ERROR(st);
  while (!a.eof()) {
    const expr::Date d = dateAt(a, fecha);
    const std::string t2 = textAt(a, tipo);
    // Records whose TIPO does not start with 'F' or 'C' are skipped cheaply, but they are still
    // counted and still move the meter.
    if (t2.size() >= 2 && (t2[0] == 'F' || t2[0] == 'C'))
      addInventoryLine(sums, t2, d.month(), numberAt(a, precio), numberAt(a, costo));
    ++sums.inventoryRead;
    meter.step(d);
    ORV_RETURN_IF_ERROR(a.skip(1));
  }
  return Status::ok();
}

Status sumMovements(datastore::Session& s, bool clients, expr::Date first, expr::Date last, TransactionSums& sums,
                    DateMeter& meter) {
  inventory::OpenedTable t(s, clients ? "ORVTRCOB" : "ORVTRPAG", clients ? "ORVTRCX1" : "ORVTRPX1",
                           clients ? "PyGC" : "PyGP");
  ORV_RETURN_IF_ERROR(openScoped(t, "FecEmi", first, last));
  WorkArea& a = t.area();
  Status st;
  const int emision = fieldOrFail(a, "EMISION", st), monto = fieldOrFail(a, "MONTO", st),
            comproba = fieldOrFail(a, "COMPROBA", st);
  ORV_RETURN_IF_ERROR(st);
  MonthAmounts& row = sums.rows[clients ? kCollections : kOutflows];
  long& read = clients ? sums.receivableRead : sums.payableRead;
  while (!a.eof()) {
    const expr::Date d = dateAt(a, emision);
    const Number amount = numberAt(a, monto);
    // Only negative amounts qualify. Subtracting them adds their size, so a MONTO of -250 adds 250
    // to the month.
    if (amount.sign() < 0) {
      const std::string voucher = textAt(a, comproba);
      const bool counts = clients ? isCollection(voucher, amount) : isOutflowPayment(voucher, amount);
      const int m = d.month();
      // A month outside 1..12, such as that of an empty date, is dropped.
      if (counts && m >= 1 && m <= 12) row[static_cast<std::size_t>(m - 1)] = row[static_cast<std::size_t>(m - 1)] - amount;
    }
    ++read;
    meter.step(d);
    ORV_RETURN_IF_ERROR(a.skip(1));
  }
  return Status::ok();
}

}  // namespace

TransactionSums sumTransactions(datastore::Session& s, expr::Date first, expr::Date last,
                                const SumProgress& progress) {
  TransactionSums sums;
  // Every cell starts at zero with two decimals, so months without transactions read as 0.00.
  for (MonthAmounts& row : sums.rows) row.fill(Number::fromScaled(0, 2));
  // An empty or reversed period returns the zero rows with a default status and opens no table.
  if (first.isEmpty() || last.isEmpty() || last < first) return sums;
  DateMeter meter(progress, first, last);
  meter.table(0);
  sums.status = sumInventory(s, first, last, sums, meter);
  // Each later table is walked only if the earlier ones succeeded, so status keeps the first
  // failure. The meter is finished either way.
  if (sums.status) {
    meter.table(1);
    sums.status = sumMovements(s, true, first, last, sums, meter);
  }
  if (sums.status) {
    meter.table(2);
    sums.status = sumMovements(s, false, first, last, sums, meter);
  }
  meter.finish();
  return sums;
}

}  // namespace orv::statement
