// Inventory on large books: a company with P products and T inventory
// transactions (defaults 2,000 and 20,000; the target sizes are 100,000
// and 1,000,000: "inventory_bench 100000 1000000"), one product holding 1%
// of the transactions, written as the postings would have left them, then
//   1. the recomputation (RECALEXIST's work), first and again (nothing to
//      change)                vs a bare pass reading every transaction in
//                                Control1 order and seeking its product's row
//   2. the company check (orvanex --check's stock part)     vs the same pass
//   3. product lookups by code and by barcode: median of 2,000 each
//   4. the kardex page of the big product (index range, period label,
//      footers, first page)   vs reading its rows bare through the range
//   5. ACTUAIVAS after a rate change, and again (no row changes)
//                             vs a bare pass over the products in code order
//   6. the progress meter: the longest gap between two moves during the
//      recomputation, and what the meter costs (recomputation with a meter
//      vs without)
// Usage: inventory_bench [P] [T] [folder]
// Prints seconds per step and the ratio operation / baseline (the targets:
// recomputation and check within 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/kardex.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/stock_check.h"
#include "inventory/logic/stock_recompute.h"
#include "inventory/logic/stock_row.h"
#include "inventory/logic/transaction.h"
#include "inventory/logic/vat_rates.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed time since `from` in seconds, as a double, measured on the steady clock so changes to
// the wall clock do not skew it.
double seconds(const Clock::time_point& from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Any failure during setup or measurement ends the run: the message goes to stderr with the
// program name and the exit status is 1.
void fail(const std::string& what) {
  std::fprintf(stderr, "inventory_bench: %s\n", what.c_str());
  std::exit(1);
}

// Turns a failed Status into `fail`, prefixed with the step's label, so each table call below can
// be wrapped in one line.
void check(const tables::Status& st, const char* what) {
  if (!st) fail(std::string(what) + ": " + st.toString());
}

// Fixed-width code "P" plus seven zero-padded digits, e.g. i = 42 gives "P0000042". Because the
// width is fixed, codes sort in the same order as their numbers.
std::string productCode(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "P%07d", i);
  return b;
}

// "77" followed by the 11-digit value of i*7+3, e.g. i = 1 gives "7700000000010". Distinct i give
// distinct barcodes, so each barcode lookup below finds exactly one product.
std::string barcode(int i) {
  char b[24];
  std::snprintf(b, sizeof b, "77%011d", i * 7 + 3);
  return b;
}

// `G_CAMINO` and `USERTERMIN` are declared after the program directory exists and before
// `PUBLIBASES`, `INIBASES` and `INDEXBASES` run. Because of `||`, `INDEXBASES` runs only if
// `INIBASES` completed.
void createCompany(datastore::Session& s) {
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) fail(st.toString());
  fs::create_directories(s.programDir / "EMP00001");
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value(std::string()));
  datastore::PUBLIBASES(s);
  ui::SilentProgress q;
  if (!datastore::INIBASES(s, q).completed || !datastore::INDEXBASES(s, q).completed) fail("company tables");
}

// Table and index file names are read from the runtime's public variables. The returned area
// belongs to the session's workspace and stays usable until it is closed, for example by
// `closeAll`.
tables::WorkArea& openExclusive(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  auto a = datastore::openTable(
      s, {alias, s.rt.vars().get(var).text(), true, {s.rt.vars().get(indexVar).text()}, false});
  if (!a) fail(std::string(var) + ": " + a.status().toString());
  return **a;
}

// The books as the postings would have left them: transactions in posting
// order, exits at the average cost of the moment, each product's row moved
// by the same rules.
void fillBooks(datastore::Session& s, int products, int transactions) {
  // A fixed seed makes every run with the same P and T build identical books.
  std::mt19937 rng(11);
  {
    tables::WorkArea& prod = openExclusive(s, "Prod", "ORVPROD", "ORVPRODX");
    const char* classes[] = {"A", "B", "C", "D"};
    for (int i = 1; i <= products; ++i) {
      check(prod.appendBlank(), "producto");
      prod.put("NO_PARTE", expr::Value(productCode(i)));
      prod.put("BARRAS", expr::Value(barcode(i)));
      prod.put("DESCRIP", expr::Value("PRODUCTO " + std::to_string(i)));
      prod.put("CIVA", expr::Value(classes[i % 4]));
      prod.put("LINE", expr::Value("001"));
    }
    check(prod.commit(), "productos");
  }
  // One running stock row per product number, with slot 0 unused. `post` moves each row as its
  // transactions are written, and the rows are stored in Acum at the end.
  std::vector<inventory::StockRow> rows(static_cast<std::size_t>(products) + 1);
  {
    tables::WorkArea& tr = openExclusive(s, "Tran", "ORVTRINV", "ORVTRINX");
    const expr::Date day0 = *expr::Date::fromYmd(2025, 1, 1);
    // Advances one second per document, not per written row; both halves of a transfer share one
    // stamp.
    long clock = 0;
    // Maps a count of seconds after day0 to a date and a time of day. For example, t = 90061 gives
    // day0 + 1 and "01:01:01".
    auto stamp = [&](long t, std::string& fec, std::string& hor) {
      char b[16];
      const expr::Date d = day0.plusDays(t / 86400);
      fec = d.dtos();
      std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", (t / 3600) % 24, (t / 60) % 60, t % 60);
      hor = b;
    };
    // `m` is advanced inside `write`, not in the loop header. A transfer writes two rows, so the
    // final count can exceed `transactions` by one.
    for (int m = 0; m < transactions;) {
      // Whenever m is a multiple of 100 the move goes to product 1, which concentrates about 1% of
      // the transactions on that product on top of its random share.
      const int p = m % 100 == 0 ? 1 : 1 + static_cast<int>(rng() % static_cast<unsigned>(products));
      inventory::StockRow& row = rows[static_cast<std::size_t>(p)];
      // A value from 0 to 9 that chooses the document type in the branches below.
      const int kind = static_cast<int>(rng() % 10);
      const expr::Number qty = expr::Number::fromInt(1 + static_cast<int>(rng() % 20));
      // Documents are dated as they are posted, one in ten a few days back.
      const int back = rng() % 10 == 0 ? static_cast<int>(rng() % 5) : 0;
      // Dates spread over one year in proportion to m. For example, with T = 20,000 and m = 10,000
      // the day is 182; `back` then subtracts 0 to 4 days, and the result is clamped at day0.
      const expr::Date date = day0.plusDays(std::max(0, static_cast<int>(365LL * m / transactions) - back));
      // "1" appears three times among six entries, so about half the moves go to warehouse "1".
      const char* bods[] = {"1", "1", "1", "2", "3", "0"};
      std::string fec, hor;
      stamp(clock++, fec, hor);
      // The row is posted before the transaction is written, so the stored QEXIST and VEXIST are
      // the balances after this move.
      auto write = [&](const char* tipo, const expr::Number& q, const expr::Number& cost, const char* bod) {
        inventory::StockMove mv;
        mv.tipo = tipo;
        mv.numero = std::to_string(m);
        mv.provCli = "00000000";
        mv.bod = bod;
        mv.fecTra = date;
        mv.cantidad = q;
        mv.costoTot = cost;
        inventory::post(row, mv);
        check(tr.appendBlank(), "transacción");
        tr.put("PROV_CLI", expr::Value("00000000"));
        tr.put("NO_PARTE", expr::Value(productCode(p)));
        tr.put("TIPO", expr::Value(tipo));
        tr.put("NUMERO", expr::Value(std::to_string(m)));
        tr.put("FEC_TRA", expr::Value(date));
        tr.put("CANTIDAD", expr::Value(q));
        tr.put("COSTO_TOT", expr::Value(cost));
        tr.put("BOD", expr::Value(bod));
        tr.put("QEXIST", expr::Value(row.qsaldo));
        tr.put("VEXIST", expr::Value(row.vsaldo));
        tr.put("FEC_SYS", expr::Value(fec));
        tr.put("HOR_SYS", expr::Value(hor));
        ++m;
      };
      const char* bod = bods[rng() % 6];
      // The value of `qty` at the current average cost, vsaldo*qty/qsaldo rounded to 2 decimals.
      // For example, vsaldo 100.00, qsaldo 8 and qty 3 give 37.50. It is reached only when the
      // product is stocked, so qsaldo is at least qty (at least 1) and the divisor is never zero.
      auto average = [&] { return inventory::divideRounded(row.vsaldo * qty, row.qsaldo, 2); };
      // Exits take what is in stock, as a shop does; otherwise the goods come in.
      const bool stocked = row.qsaldo.compare(qty) >= 0;
      // Kinds 0–2 are always purchases. Any other kind except 9 also becomes a purchase when stock
      // cannot cover qty. Unit cost ranges from 5.00 to 14.99.
      if (kind <= 2 || (!stocked && kind != 9)) {
        write("CC", qty, inventory::money(qty * expr::Number::fromScaled(500 + static_cast<int>(rng() % 1000), 2)), bod);
      } else if (kind <= 5) {
        write("FC", qty, average(), bod);
      } else if (kind == 6) {
        write("IE", qty, inventory::money(qty * expr::Number::fromScaled(700, 2)), bod);
      } else if (kind == 7) {
        write("IS", qty, average(), bod);
      } else if (kind == 8) {
        // Both halves of a transfer use the same cost, so the value that leaves through TS comes
        // back through TE, always into warehouse "2".
        const expr::Number cost = average();
        write("TS", qty, cost, bod);
        write("TE", qty, cost, "2");
      } else {
        // The adjustment goes down only when stock covers it, with a negative quantity and a cost
        // of -15.00; otherwise it goes up by +15.00.
        const bool down = stocked && rng() % 2;
        write("IA", down ? qty.negate() : qty, expr::Number::fromScaled(down ? -1500 : 1500, 2), bod);
      }
    }
    check(tr.commit(), "transacciones");
  }
  {
    // Stock rows are written after all transactions, from `rows`, so each row agrees with the last
    // QEXIST and VEXIST of its product.
    tables::WorkArea& acum = openExclusive(s, "Acum", "ORVACINV", "ORVACIX1");
    for (int i = 1; i <= products; ++i) {
      check(acum.appendBlank(), "existencias");
      acum.put("NO_PARTE", expr::Value(productCode(i)));
      check(inventory::StockRowFields(acum).write(acum, rows[static_cast<std::size_t>(i)]), "existencias");
    }
    check(acum.commit(), "existencias");
  }
  // Closes every area so the measured steps below open their tables themselves.
  s.ws.closeAll();
}

// The least any recomputation must do.
double barePass(datastore::Session& s) {
  // The timer starts after the tables are opened, so opening cost is not part of the baseline.
  inventory::StockTables t(s, true);
  if (!t.isOpen()) fail(t.status().toString());
  tables::WorkArea& tr = t.transactions();
  const inventory::TransactionFields tf(tr);
  const auto start = Clock::now();
  long n = 0;
  for (check(tr.goTop(), "inicio"); !tr.eof(); check(tr.skip(1), "recorrido")) {
    const inventory::Transaction x = tf.read(tr);
    // The result is discarded; only the cost of the seek counts toward the baseline.
    t.findAccumulation(x.noParte);
    ++n;
  }
  return seconds(start);
}

// Records the longest gap between two consecutive `setValue` calls and counts them. `setTotal`
// restarts the clock, so the first gap is measured from the moment the total is announced.
class TimingMeter final : public ui::Progress {
 public:
  void setTotal(long) override { last = Clock::now(); }
  void setValue(long) override {
    const auto now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
    ++moves;
  }
  void setText(const std::string&) override {}
  Clock::time_point last = Clock::now();
  double longest = 0;
  long moves = 0;
};

// Takes a copy so the caller's samples stay unsorted. For an even count it returns the upper
// middle sample; for no samples it returns 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int products = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int transactions = argc > 2 ? std::atoi(argv[2]) : 20000;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "orv-inventory-bench";
  // The folder is wiped before the run so the books never mix with an earlier run's, and it is
  // removed again at the end.
  fs::remove_all(dir);
  fs::create_directories(dir);

  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, dir);
  createCompany(s);
  auto t = Clock::now();
  fillBooks(s, products, transactions);
  std::printf("%d productos, %d transacciones (%.1f s para crearlos)\n", products, transactions, seconds(t));

  // The baseline is taken on the books as written, before any recomputation touches them.
  const double bare = barePass(s);
  t = Clock::now();
  inventory::RecomputeOutcome first = inventory::recomputeStock(s);
  const double recompute1 = seconds(t);
  if (!first.status) fail(first.status.toString());
  TimingMeter meter;
  t = Clock::now();
  // The second and third recomputations both run on books the first one has already settled. They
  // differ only by the meter, which isolates the meter's cost.
  inventory::RecomputeOutcome again = inventory::recomputeStock(s, &meter);
  const double recompute2 = seconds(t);
  if (!again.status) fail(again.status.toString());
  t = Clock::now();
  inventory::RecomputeOutcome silent = inventory::recomputeStock(s);
  const double recompute3 = seconds(t);
  if (!silent.status) fail(silent.status.toString());

  double checkSeconds = 0;
  long differences = 0;
  {
    inventory::StockTables tb(s, true);
    t = Clock::now();
    const inventory::StockCheckReport r = inventory::checkStock(tb.transactions(), tb.accumulations());
    checkSeconds = seconds(t);
    if (!r.status) fail(r.status.toString());
    differences = static_cast<long>(r.differences.size());
  }

  std::vector<double> byCode, byBarcode;
  {
    inventory::OpenedTable prod(s, "ORVPROD", "ORVPRODX", "Prod", true);
    std::mt19937 rng(5);
    // Seed 5 picks 2,000 random products; each one is looked up by code and then by barcode. Times
    // are kept in microseconds.
    for (int i = 0; i < 2000; ++i) {
      const int p = 1 + static_cast<int>(rng() % static_cast<unsigned>(products));
      auto t0 = Clock::now();
      if (inventory::findProduct(prod.area(), productCode(p)).empty()) fail("producto no encontrado");
      byCode.push_back(seconds(t0) * 1e6);
      t0 = Clock::now();
      if (inventory::findProduct(prod.area(), barcode(p)).empty()) fail("código de barras no encontrado");
      byBarcode.push_back(seconds(t0) * 1e6);
    }
  }

  double kardexPage = 0, kardexBare = 0;
  long kardexRows = 0;
  {
    inventory::StockTables tb(s, true);
    tables::WorkArea& k = tb.transactions();
    t = Clock::now();
    {
      // Both scope bounds are product 1's key, which limits the bare read to its rows. The scope
      // is cleared before `limitToProduct`, so the timed page starts from the whole table.
      const std::string key = inventory::productKey(productCode(1));
      check(k.setScope(expr::Value(key), expr::Value(key)), "rango");
      const inventory::TransactionFields tf(k);
      for (check(k.goTop(), "inicio"); !k.eof(); check(k.skip(1), "kardex")) {
        tf.read(k);
        ++kardexRows;
      }
      k.clearScope();
    }
    kardexBare = seconds(t);
    t = Clock::now();
    check(inventory::limitToProduct(k, productCode(1)), "kardex");
    const std::string label = inventory::periodLabel(k);
    const inventory::KardexSums sums = inventory::SUMENTSAL(k);
    const inventory::TransactionFields tf(k);
    k.goTop();
    // Only the first page, 30 rows, is built.
    for (int i = 0; i < 30 && !k.eof(); ++i, k.skip(1)) inventory::kardexRow(tf.read(k));
    kardexPage = seconds(t);
    // The kardex sums must count the same rows as the bare read, and the period label must not be
    // empty.
    if (sums.rows != kardexRows || label.empty()) fail("kardex");
  }

  double vatBare = 0, vat1 = 0, vat2 = 0;
  long vatChanged1 = 0, vatChanged2 = 0;
  {
    {
      inventory::OpenedTable prod(s, "ORVPROD", "ORVPRODX", "Prod", true);
      // The baseline walks products in code order, reading the two fields a rate update compares.
      prod.setOrder("Codigo");
      tables::WorkArea& a = prod.area();
      t = Clock::now();
      for (a.goTop(); !a.eof(); a.skip(1)) {
        a.get("CIVA");
        a.get("IVA");
      }
      vatBare = seconds(t);
    }
    // New rates are set in the runtime before the first update; the second update runs against
    // rates already applied.
    inventory::setRates(rt, {expr::Number::fromScaled(1900, 2), expr::Number::fromScaled(500, 2),
                             expr::Number::fromScaled(0, 2), expr::Number::fromScaled(1600, 2)});
    t = Clock::now();
    inventory::VatUpdate u1 = inventory::updateProductRates(s);
    vat1 = seconds(t);
    t = Clock::now();
    inventory::VatUpdate u2 = inventory::updateProductRates(s);
    vat2 = seconds(t);
    if (!u1.status || !u2.status) fail("ACTUAIVAS");
    vatChanged1 = u1.changed;
    vatChanged2 = u2.changed;
  }

  std::printf("operación                                     s      base s   razón (operación / base)\n");
  std::printf("recálculo de existencias                %9.3f  %9.3f   %.2f  (%ld transacciones reescritas, %ld filas)\n",
              recompute1, bare, recompute1 / bare, first.transactionsRewritten, first.rowsWritten);
  std::printf("recálculo otra vez (sin cambios)        %9.3f  %9.3f   %.2f  (%ld reescritas)\n", recompute2, bare,
              recompute2 / bare, again.transactionsRewritten);
  std::printf("verificación de existencias (--check)   %9.3f  %9.3f   %.2f  (%ld diferencias)\n", checkSeconds,
              bare, checkSeconds / bare, differences);
  std::printf("búsqueda por código (mediana)           %9.1f µs\n", median(byCode));
  std::printf("búsqueda por código de barras (mediana) %9.1f µs\n", median(byBarcode));
  std::printf("kardex de %ld movimientos               %9.3f  %9.3f   %.2f\n", kardexRows, kardexPage, kardexBare,
              kardexPage / kardexBare);
  std::printf("ACTUAIVAS (%ld productos cambian)     %9.3f  %9.3f   %.2f\n", vatChanged1, vat1, vatBare,
              vat1 / vatBare);
  std::printf("ACTUAIVAS otra vez (%ld cambian)           %9.3f  %9.3f   %.2f\n", vatChanged2, vat2, vatBare,
              vat2 / vatBare);
  // The meter's cost is the ratio of the metered recomputation to the unmetered one, both on
  // unchanged books.
  std::printf("medidor: %ld movimientos, mayor intervalo %.3f s; con medidor %.3f s, sin medidor %.3f s (%.2f)\n",
              meter.moves, meter.longest, recompute2, recompute3, recompute2 / recompute3);
  fs::remove_all(dir);
  return 0;
}
