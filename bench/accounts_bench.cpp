// Accounts on large books: a company with C clients and M receivable
// movements (defaults 2,000 and 200,000), then
//   1. recalculating every client's running balances and accumulator
//      (ACTUSALDOS's work)      vs the least any recalculation must do: one
//                                  pass over the movements summing per code
//   2. one credit invoice posted through the journal, the accumulator row
//      locked and the running balance carried, at the end of the big book
//                               vs appending the same movement with every
//                                  tag maintained and nothing else
// Usage: accounts_bench [C] [M] [folder]
// Prints seconds per step and the ratio baseline / operation (1 is as cheap
// as the baseline; the posting's ratio shows what the journal, the locks and
// the balance carry cost over a bare append).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/account_posting.h"
#include "accounts/logic/account_tables.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

double seconds(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void fail(const std::string& what) {
  std::fprintf(stderr, "accounts_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string clientCode(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "C%07d", i);
  return b;
}

std::string docNumber(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%08d", n);
  return b;
}

void createCompany(datastore::Session& s) {
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) fail(st.toString());
  fs::create_directories(s.programDir / "EMP00001");
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value(std::string()));
  datastore::PUBLIBASES(s);
  ui::SilentProgress q;
  if (!datastore::INIBASES(s, q).completed || !datastore::INDEXBASES(s, q).completed) fail("company tables");
}

tables::WorkArea& open(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  auto a = datastore::openTable(
      s, {alias, s.rt.vars().get(var).text(), false, {s.rt.vars().get(indexVar).text()}, false});
  if (!a) fail(std::string(var) + ": " + a.status().toString());
  return **a;
}

// Client accumulator rows and M invoices/receipts spread over the clients,
// each client's documents numbered upwards.
void fillBooks(datastore::Session& s, int clients, int movements) {
  tables::WorkArea& acum = open(s, "Acum", "ORVACCOB", "ORVACCX1");
  for (int i = 1; i <= clients; ++i) {
    if (!acum.appendBlank() || !acum.put("CODIGO", expr::Value(clientCode(i)))) fail("accumulator row");
  }
  acum.unlockAll();
  tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  std::mt19937 rng(7);
  std::vector<int> next(static_cast<std::size_t>(clients) + 1, 1);
  const expr::Date day = *expr::Date::fromYmd(2026, 1, 15);
  for (int m = 0; m < movements; ++m) {
    const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(clients));
    const bool receipt = m % 3 == 2;
    const int n = receipt ? std::max(1, next[static_cast<std::size_t>(c)] - 1) : next[static_cast<std::size_t>(c)]++;
    const std::string num = docNumber(n);
    const long cents = 1000 + static_cast<long>(rng() % 500000);
    const expr::Number amount = expr::Number::fromScaled(receipt ? -cents / 2 : cents, 2);
    if (!movi.appendBlank() || !movi.put("CODIGO", expr::Value(clientCode(c))) || !movi.put("TIP", expr::Value("FC")) ||
        !movi.put("NUMERO", expr::Value(num)) || !movi.put("EMISION", expr::Value(day.plusDays(m % 300))) ||
        !movi.put("VENCE", expr::Value(day.plusDays(m % 300 + 30))) || !movi.put("MONTO", expr::Value(amount)) ||
        !movi.put("COMPROBA", expr::Value(receipt ? "IN " + num : "FC" + num)))
      fail("movement");
  }
  movi.unlockAll();
  s.ws.closeAll();
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int movements = argc > 2 ? std::atoi(argv[2]) : 200000;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "orv-accounts-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);

  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, dir);
  createCompany(s);
  auto t = std::chrono::steady_clock::now();
  fillBooks(s, clients, movements);
  std::printf("%d clientes, %d movimientos (%.1f s para crearlos)\n", clients, movements, seconds(t));

  // 1. One pass summing per code, against the real recalculation.
  double scan = 0;
  {
    tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
    movi.setOrder(0);
    t = std::chrono::steady_clock::now();
    std::map<std::string, expr::Number> sums;
    for (movi.goTop(); !movi.eof(); movi.skip(1)) {
      auto code = movi.get("CODIGO");
      auto amount = movi.get("MONTO");
      if (!code || !amount) fail("scan");
      expr::Number& n = sums[code->text()];
      n = n + amount->number();
    }
    scan = seconds(t);
    s.ws.closeAll();
  }
  ui::SilentProgress q;
  t = std::chrono::steady_clock::now();
  accounts::RecalcOutcome first = accounts::recalculateAll(s, accounts::clientAccounts(), &q);
  const double recalc = seconds(t);
  if (!first.status) fail(first.status.toString());
  t = std::chrono::steady_clock::now();
  accounts::RecalcOutcome again = accounts::recalculateAll(s, accounts::clientAccounts(), &q);
  const double recalc2 = seconds(t);
  if (!again.status) fail(again.status.toString());

  // 2. Postings at the end of the big book, against bare appends.
  const int postings = 200;
  const expr::Date day = *expr::Date::fromYmd(2026, 12, 13);
  double bare = 0;
  {
    tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < postings; ++i) {
      const std::string num = docNumber(900000 + i);
      if (!movi.appendBlank() || !movi.put("CODIGO", expr::Value(clientCode(1 + i % clients))) ||
          !movi.put("TIP", expr::Value("FC")) || !movi.put("NUMERO", expr::Value(num)) ||
          !movi.put("EMISION", expr::Value(day)) || !movi.put("VENCE", expr::Value(day)) ||
          !movi.put("MONTO", expr::Value(expr::Number::fromInt(100))) || !movi.put("COMPROBA", expr::Value("FC" + num)))
        fail("bare append");
      movi.unlockAll();
      movi.commit();
    }
    bare = seconds(t);
    s.ws.closeAll();
  }
  double posted = 0;
  {
    accounts::AccountTables tables(s, accounts::clientAccounts(), true);
    if (!tables.isOpen()) fail(tables.status().toString());
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < postings; ++i) {
      const std::string num = docNumber(950000 + i);
      datastore::Posting p(s, "Factura de venta");
      accounts::AccountPosting account(s, p, accounts::clientAccounts());
      account.add({clientCode(1 + i % clients), "FC", num, day, day, expr::Number::fromInt(100), "Venta FC " + num,
                   "FC" + num, "", ""});
      if (!p.run([&] { account.apply(); })) fail("posting");
    }
    posted = seconds(t);
  }

  std::printf("operación                                   s   base s   razón (base / operación)\n");
  std::printf("recalcular todos los saldos          %9.3f %8.3f   %.2f\n", recalc, scan, scan / recalc);
  std::printf("recalcular otra vez (sin cambios)    %9.3f %8.3f   %.2f\n", recalc2, scan, scan / recalc2);
  std::printf("%d facturas contabilizadas         %9.3f %8.3f   %.2f  (%.2f ms por factura)\n", postings, posted,
              bare, bare / posted, posted * 1000 / postings);
  fs::remove_all(dir);
  return 0;
}
