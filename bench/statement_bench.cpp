// The income statement on large books: a company with T inventory
// transactions and M account movements (defaults 20,000 and 4,000; the
// target sizes are 1,000,000 and 200,000: "statement_bench 1000000 200000"),
// nine in ten dated in the statement's year and the rest in the year
// before, written as the postings would have left them, then
//   1. the regeneration of the year (GENBASEPYG's work: the sums and the
//      five rows written as one posting), first and again (rows rewritten
//      in place)          vs a bare pass over the same records: the three
//                            tables walked in the same orders and scopes,
//                            no field read
//   2. the monthly figures of one month (ACTESTPYG)  vs the same bare pass
//      over that month
//   3. the resident memory while each step runs (sampled every 20 ms):
//      the regeneration keeps twelve sums per row, whatever the books' size
// Usage: statement_bench [T] [M] [folder]
// Each step runs in turn with its baseline (three rounds, the best time of
// each). Prints seconds per step, the ratio step / bare pass, the memory growth,
// and whether the rows equal the sums kept while the books were written.
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/monthly_figures.h"
#include "statement/logic/regeneration.h"
#include "statement/logic/statement_months.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using statement::MonthAmounts;

namespace {

constexpr int kYear = 2024;

void fail(const std::string& what) {
  std::fprintf(stderr, "statement_bench: %s\n", what.c_str());
  std::exit(1);
}

void check(const tables::Status& st, const char* what) {
  if (!st) fail(std::string(what) + ": " + st.toString());
}

long rssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Measure {
  double seconds = 0;
  long growthKb = 0;
};

template <class F>
Measure measure(F&& step) {
  std::atomic<bool> done{false};
  std::atomic<long> peak{rssKb()};
  const long start = peak.load();
  std::thread sampler([&] {
    while (!done) {
      const long now = rssKb();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto t0 = Clock::now();
  step();
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  done = true;
  sampler.join();
  return {secs, std::max(0L, peak.load() - start)};
}

void createCompany(datastore::Session& s) {
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) fail(st.toString());
  fs::create_directories(s.programDir / "EMP00001" / "BENCH");
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value("BENCH\\"));
  datastore::PUBLIBASES(s);
  ui::SilentProgress q;
  if (!datastore::INIBASES(s, q).completed || !datastore::INDEXBASES(s, q).completed) fail("company tables");
}

tables::WorkArea& openExclusive(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  auto a = datastore::openTable(
      s, {alias, s.rt.vars().get(var).text(), true, {s.rt.vars().get(indexVar).text()}, false});
  if (!a) fail(std::string(var) + ": " + a.status().toString());
  return **a;
}

expr::Number cents(long c) { return expr::Number::fromScaled(c, 2); }

// What the rows must hold, summed while the books are written.
struct Expected {
  std::array<MonthAmounts, statement::kGeneratedRows> rows;
  Expected() {
    for (MonthAmounts& r : rows) r.fill(expr::Number());
  }
  void add(int row, int month, const expr::Number& n) {
    auto& cell = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(month - 1)];
    cell = cell + n;
  }
};

// A date: nine in ten in the statement's year, in the order they are posted.
expr::Date dateOf(long i, long count, std::mt19937& rng) {
  const bool before = rng() % 10 == 0;
  const expr::Date first = *expr::Date::fromYmd(before ? kYear - 1 : kYear, 1, 1);
  return first.plusDays(static_cast<long>(365.0 * static_cast<double>(i) / static_cast<double>(count)));
}

void fillInventory(datastore::Session& s, long count, Expected& e) {
  std::mt19937 rng(7);
  tables::WorkArea& tr = openExclusive(s, "Tran", "ORVTRINV", "ORVTRINX");
  const char* types[] = {"FC", "FC", "FE", "FE", "CE", "CC", "IE", "IS", "TS", "IA"};
  for (long i = 0; i < count; ++i) {
    const char* tipo = types[rng() % 10];
    const expr::Date date = dateOf(i, count, rng);
    const expr::Number qty = expr::Number::fromInt(1 + static_cast<int>(rng() % 20));
    const expr::Number cost = cents(static_cast<long>(qty.toInt()) * (500 + static_cast<long>(rng() % 1000)));
    const bool sale = tipo[0] == 'F';
    const expr::Number price = sale ? cents(static_cast<long>(rng() % 90000) + 1000) : expr::Number();
    check(tr.appendBlank(), "transacción");
    tr.put("PROV_CLI", expr::Value("00000000"));
    tr.put("NO_PARTE", expr::Value("P" + std::to_string(1 + rng() % 5000)));
    tr.put("TIPO", expr::Value(tipo));
    tr.put("NUMERO", expr::Value(std::to_string(i)));
    tr.put("FEC_TRA", expr::Value(date));
    tr.put("CANTIDAD", expr::Value(qty));
    tr.put("COSTO_TOT", expr::Value(cost));
    tr.put("PRECI_TOT", expr::Value(price));
    tr.put("BOD", expr::Value("1"));
    if (date.year() != kYear) continue;
    const int m = date.month();
    if (sale) {
      e.add(statement::kSales, m, price);
      e.add(statement::kCostOfSales, m, cost);
      if (tipo[1] == 'E') e.add(statement::kCashSales, m, price);
    } else if (std::string(tipo) == "CE") {
      e.add(statement::kOutflows, m, cost);
    }
  }
  check(tr.commit(), "transacciones");
}

void fillMovements(datastore::Session& s, bool clients, long count, Expected& e) {
  std::mt19937 rng(clients ? 3 : 5);
  tables::WorkArea& mv = clients ? openExclusive(s, "Cobr", "ORVTRCOB", "ORVTRCX1")
                                 : openExclusive(s, "Pagr", "ORVTRPAG", "ORVTRPX1");
  for (long i = 0; i < count; ++i) {
    const expr::Date date = dateOf(i, count, rng);
    const long amount = 1000 + static_cast<long>(rng() % 500000);
    std::string comproba, tip = clients ? "FC" : "CC";
    long monto = amount;
    switch (rng() % 6) {
      case 0:
      case 1: comproba = tip + std::to_string(i); break;                               // an invoice
      case 2: comproba = (clients ? "IN " : "EG ") + std::to_string(i); monto = -amount; break;  // a receipt
      case 3: comproba = "DEPOSITO"; tip = "CH"; monto = -amount; break;                // a deposit
      case 4: comproba = "NCCH" + std::to_string(100000 + i % 900000); monto = -amount; break;  // a conversion
      default: comproba = "NC" + std::to_string(i); monto = -amount; break;            // a credit note
    }
    check(mv.appendBlank(), "movimiento");
    mv.put("CODIGO", expr::Value("C" + std::to_string(1 + rng() % 3000)));
    mv.put("TIP", expr::Value(tip));
    mv.put("NUMERO", expr::Value(std::to_string(i)));
    mv.put("EMISION", expr::Value(date));
    mv.put("VENCE", expr::Value(date));
    mv.put("MONTO", expr::Value(cents(monto)));
    mv.put("COMPROBA", expr::Value(comproba));
    mv.put("NUM_CHE", expr::Value(comproba));
    if (date.year() != kYear || monto > 0) continue;
    const bool counts = comproba.rfind(clients ? "IN" : "EG", 0) == 0 || comproba == "DEPOSITO";
    if (counts) e.add(clients ? statement::kCollections : statement::kOutflows, date.month(), cents(-monto));
  }
  check(mv.commit(), "movimientos");
}

// The least any pass must do: the same orders and scopes, no field read.
long barePass(datastore::Session& s, expr::Date first, expr::Date last) {
  long n = 0;
  const char* tables[3][3] = {{"ORVTRINV", "ORVTRINX", "FecTraTipo"},
                              {"ORVTRCOB", "ORVTRCX1", "FecEmi"},
                              {"ORVTRPAG", "ORVTRPX1", "FecEmi"}};
  for (const auto& t : tables) {
    inventory::OpenedTable table(s, t[0], t[1], "Bare", true);
    if (!table.isOpen() || !table.setOrder(t[2])) fail(std::string(t[0]) + ": no abre");
    tables::WorkArea& a = table.area();
    check(a.setScope(expr::Value(first.dtos()), expr::Value(last.dtos())), "alcance");
    for (tables::Status st = a.goTop(); !a.eof(); st = a.skip(1)) {
      check(st, "recorrido");
      ++n;
    }
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long transactions = argc > 1 ? std::atol(argv[1]) : 20000;
  const long movements = argc > 2 ? std::atol(argv[2]) : 4000;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("orv-statement-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, dir);
  createCompany(s);
  std::tm tm{};
  tm.tm_year = kYear - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 10;
  tm.tm_isdst = -1;
  const auto clock = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  s.now = [clock] { return clock; };

  std::printf("Libros: %ld transacciones de inventario, %ld movimientos de cuenta (mitad clientes, mitad proveedores)\n",
              transactions, movements);
  Expected expected;
  const auto fillStart = Clock::now();
  fillInventory(s, transactions, expected);
  fillMovements(s, true, movements / 2, expected);
  fillMovements(s, false, movements - movements / 2, expected);
  ws.closeAll();
  std::printf("  escritos en %.1f s\n", std::chrono::duration<double>(Clock::now() - fillStart).count());

  const expr::Date first = *expr::Date::fromYmd(kYear, 1, 1), last = *expr::Date::fromYmd(kYear, 12, 31);
  long bareRecords = 0;
  barePass(s, first, last);  // warm the page cache the same for both
  // Three rounds, the bare pass and the regeneration in turn (the machine is
  // shared): the best of each.
  statement::RegenerationOutcome out, again;
  Measure bare{1e9, 0}, regen{1e9, 0}, regen2{1e9, 0};
  auto best = [](Measure& into, const Measure& m) {
    into.seconds = std::min(into.seconds, m.seconds);
    into.growthKb = std::max(into.growthKb, m.growthKb);
  };
  for (int round = 0; round < 3; ++round) {
    best(bare, measure([&] { bareRecords = barePass(s, first, last); }));
    if (round == 0) {
      best(regen, measure([&] { out = statement::regenerate(s, kYear); }));
      if (!out.status) fail(out.status.toString());
    } else {
      best(regen2, measure([&] { again = statement::regenerate(s, kYear); }));
      if (!again.status) fail(again.status.toString());
    }
  }

  auto rows = statement::readGeneratedRows(s);
  if (!rows) fail(rows.status().toString());
  bool equal = rows->size() == 5;
  for (const statement::GeneratedRowData& r : *rows)
    for (int i = 0; i < statement::kGeneratedRows; ++i)
      if (r.name == statement::generatedRows()[static_cast<std::size_t>(i)].name)
        equal = equal && r.months == expected.rows[static_cast<std::size_t>(i)];

  const expr::Date mFirst = *expr::Date::fromYmd(kYear, 6, 1), mLast = *expr::Date::fromYmd(kYear, 6, 30);
  long monthRecords = 0;
  Measure bareMonth{1e9, 0}, month{1e9, 0};
  for (int round = 0; round < 3; ++round) {
    best(bareMonth, measure([&] { monthRecords = barePass(s, mFirst, mLast); }));
    best(month, measure([&] {
      auto f = statement::ACTESTPYG(s, mFirst);
      if (!f) fail(f.status().toString());
    }));
  }

  const long read = out.sums.inventoryRead + out.sums.receivableRead + out.sums.payableRead;
  std::printf("Pasada indexada sin leer campos (año %d): %.3f s, %ld registros\n", kYear, bare.seconds, bareRecords);
  std::printf("Regeneración del año:        %.3f s  (x%.2f de la pasada), %ld registros leídos, memoria +%ld KiB\n",
              regen.seconds, regen.seconds / bare.seconds, read, regen.growthKb);
  std::printf("Regeneración otra vez (mejor de 2): %.3f s  (x%.2f), filas reescritas en su sitio: %s, memoria +%ld KiB\n",
              regen2.seconds, regen2.seconds / bare.seconds, again.inPlace ? "sí" : "no", regen2.growthKb);
  std::printf("Pasada indexada de junio:    %.3f s, %ld registros\n", bareMonth.seconds, monthRecords);
  std::printf("Cifras de junio (ACTESTPYG): %.3f s  (x%.2f), memoria +%ld KiB\n", month.seconds,
              month.seconds / std::max(1e-9, bareMonth.seconds), month.growthKb);
  std::printf("Filas iguales a las sumas esperadas: %s\n", equal ? "sí" : "NO");
  std::printf("Memoria residente al final: %ld KiB\n", rssKb());
  ws.closeAll();
  if (argc <= 3) fs::remove_all(dir);
  return equal ? 0 : 1;
}
