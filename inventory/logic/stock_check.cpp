// The read-only check of the accumulation rows against the transactions.
#include "inventory/logic/stock_check.h"

#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/progress_pacer.h"
#include "inventory/logic/stock_row.h"
#include "inventory/logic/transaction.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::inventory {

using expr::Number;
using tables::Status;
using tables::WorkArea;

namespace {

// Pairs the field name used in the report with a pointer to the StockRow member holding that
// total, so compare() can check all six totals in one loop.
struct Compared {
  const char* field;
  Number StockRow::*member;
};

constexpr Compared kTotals[] = {{"QACENTRA", &StockRow::qacentra}, {"QACSALE", &StockRow::qacsale},
                                {"QSALDO", &StockRow::qsaldo},     {"VACENTRA", &StockRow::vacentra},
                                {"VACSALE", &StockRow::vacsale},   {"VSALDO", &StockRow::vsaldo}};

// Only the report text is rounded to two decimals through money(); the comparison uses the full
// numbers, so a difference smaller than a cent still yields a line whose two shown amounts can
// look equal.
std::string shown(const Number& n) { return money(n).format(2); }

// Appends one line per total and per warehouse quantity that differs, written with == because that
// is the comparison Number is used with here.
void compare(const std::string& code, const StockRow& stored, const StockRow& expected,
             std::vector<std::string>& out) {
  for (const Compared& c : kTotals)
    if (!(stored.*c.member == expected.*c.member))
      out.push_back("Producto " + code + ": " + c.field + " en OrvAcInv " + shown(stored.*c.member) +
                    ", según sus transacciones " + shown(expected.*c.member));
  // Warehouse i is reported under the name warehouseField(i) gives it.
  for (int i = 0; i < kWarehouses; ++i) {
    const auto w = static_cast<std::size_t>(i);
    if (!(stored.bod[w] == expected.bod[w]))
      out.push_back("Producto " + code + ": " + warehouseField(i) + " en OrvAcInv " + shown(stored.bod[w]) +
                    ", según sus transacciones " + shown(expected.bod[w]));
  }
}

// The file of `folder` named `name` ignoring case; empty when none.
std::filesystem::path findFile(const std::filesystem::path& folder, const std::string& name) {
  const std::string wanted = datastore::upperAscii(name);
  std::error_code ec;
  std::filesystem::path found;
  // The walk ends quietly on the first directory error, so an unreadable folder gives an empty
  // path, the same as a missing file. An exact name is returned at once; otherwise the first match
  // ignoring case is kept.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file == name) return it->path();
    if (datastore::upperAscii(file) == wanted && found.empty()) found = it->path();
  }
  return found;
}

}  // namespace

// Two passes. First, Control1 order keeps each product's transactions together, so each run of
// equal codes is post()ed into a fresh StockRow, its accumulation row is sought and compared, and
// the row's record number is marked in seen. Second, every accumulation row not marked must stand
// at zero.
StockCheckReport checkStock(WorkArea& trans, WorkArea& acum, ui::Progress* meter) {
  StockCheckReport out;
  const TransactionFields tf(trans);
  const StockRowFields af(acum);
  if (!tf.complete() || !af.complete()) {
    out.status = Status::invalid("las tablas de inventario no tienen la estructura esperada");
    return out;
  }
  auto total = trans.recCount();
  auto rows = acum.recCount();
  if (!total || !rows) {
    out.status = !total ? total.status() : rows.status();
    return out;
  }
  ProgressPacer pacer(meter);
  // Each transaction steps the meter once in the first pass and each row once in the second, so
  // 500 transactions and 40 rows give a total of 540.
  pacer.setTotal(static_cast<long>(*total) + static_cast<long>(*rows));
  // Indexed directly by record number, so it needs rows + 1 entries for numbers up to rows.
  std::vector<char> seen(static_cast<std::size_t>(*rows) + 1, 0);
  out.status = trans.goTop();
  while (out.status && !trans.eof()) {
    const std::string key = tf.code(trans);
    StockRow expected;
    long count = 0;
    // The run is grouped by the code exactly as read, trailing blanks included.
    while (out.status && !trans.eof() && tf.code(trans) == key) {
      const Transaction x = tf.read(trans);
      StockMove m;
      m.tipo = x.tipo;
      m.bod = x.bod;
      m.cantidad = x.cantidad;
      m.costoTot = x.costoTot;
      post(expected, m);
      ++count;
      pacer.step();
      out.status = trans.skip(1);
    }
    // A read or skip failure ends the whole check; the differences found so far stay in the
    // report.
    if (!out.status) break;
    ++out.products;
    out.transactions += count;
    const std::string code = datastore::trimRight(key);
    auto hit = acum.seek(expr::Value(key));
    if (!hit) {
      out.status = hit.status();
      break;
    }
    if (!*hit) {
      out.differences.push_back("Producto " + code + ": " + std::to_string(count) +
                                " transacciones sin registro en OrvAcInv");
      // Without a row nothing can be compared, so the product is reported with its transaction
      // count and the row is never marked.
      continue;
    }
    // The bound guards against a record number beyond the count read at the start.
    if (acum.recno() < seen.size()) seen[acum.recno()] = 1;
    compare(code, af.read(acum), expected, out.differences);
  }
  // seen is keyed by record number, so the second walk can use order 0 and still reach each row
  // once.
  if (out.status) out.status = acum.setOrder(0);
  if (out.status) out.status = acum.goTop();
  const StockRow zero;
  while (out.status && !acum.eof()) {
    const std::uint32_t recno = acum.recno();
    // Comparing with a default StockRow reports every total or warehouse quantity that is not
    // zero. When NO_PARTE cannot be read as text, the lines carry an empty code.
    if (recno >= seen.size() || !seen[recno]) {
      auto code = acum.get("NO_PARTE");
      const std::string name = code && code->isText() ? datastore::trimRight(code->text()) : std::string();
      std::vector<std::string> lines;
      compare(name, af.read(acum), zero, lines);
      for (std::string& l : lines) out.differences.push_back(l + " (sin transacciones)");
    }
    pacer.step();
    out.status = acum.skip(1);
  }
  // step() sets the meter only every 64 rows, so the final count is shown here.
  pacer.finish();
  return out;
}

// Neither table means not applicable; one table or either index missing is a notFound status. Both
// are opened read-only under their own aliases and closed again on every path once opened.
StockCheckReport checkStockFolder(tables::Workspace& ws, const std::filesystem::path& folder) {
  StockCheckReport out;
  const auto trans = findFile(folder, "OrvTrInv.dbf");
  const auto acum = findFile(folder, "OrvAcInv.dbf");
  if (trans.empty() && acum.empty()) {
    out.applicable = false;
    return out;
  }
  if (trans.empty() || acum.empty()) {
    out.status = Status::notFound("falta " + std::string(trans.empty() ? "OrvTrInv.dbf" : "OrvAcInv.dbf"));
    return out;
  }
  const auto transIndex = findFile(folder, "OrvTrInx.cdx");
  const auto acumIndex = findFile(folder, "OrvAcIx1.cdx");
  if (transIndex.empty() || acumIndex.empty()) {
    out.status = Status::notFound("falta " + std::string(transIndex.empty() ? "OrvTrInx.cdx" : "OrvAcIx1.cdx"));
    return out;
  }
  tables::OpenOptions ro;
  ro.readOnly = true;
  ro.indexes = {transIndex.string()};
  auto t = ws.open(trans.string(), "CHKTRINV", ro);
  if (!t) {
    out.status = t.status();
    return out;
  }
  // The same options serve both opens; only the index list is replaced.
  ro.indexes = {acumIndex.string()};
  auto a = ws.open(acum.string(), "CHKACINV", ro);
  if (!a) {
    // The transactions were already open, so they are closed before returning.
    ws.close("CHKTRINV");
    out.status = a.status();
    return out;
  }
  // These are the orders checkStock requires; if either cannot be set, the check does not run and
  // that status is returned.
  Status st = (*t)->setOrder("Control1");
  if (st) st = (*a)->setOrder("AcNoParte");
  if (st)
    out = checkStock(**t, **a);
  else
    out.status = st;
  ws.close("CHKACINV");
  ws.close("CHKTRINV");
  return out;
}

}  // namespace orv::inventory
