// Cheques on large books: a company with C clients and M receivable
// movements of which K are cheque movements (defaults 500, 20,000 and
// 5,000; the figures of the notes: 2000 200000 50000), then
//   1. the register list (one row per drawer with cheques outstanding) and
//   2. the chronology (one row per outstanding cheque, by deposit date),
//      each built from the cheque movements' index range
//                               vs the least either must read: one pass over
//                                  that index range summing per cheque, and
//                                  a plain scan of every movement (what a
//                                  filter instead of the range would walk)
//   3. a deposit of 100 cheques of 50 drawers as one posting (balances read
//      again under each drawer's lock, journal, running balances,
//      accumulators)       vs its bare writes: appending the 100 movements
//                              and rewriting the 50 accumulator rows
// Usage: cheques_bench [C] [M] [K] [folder]
// Prints seconds per step and the ratio baseline / operation.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "accounts/logic/account_kind.h"
#include "cheques/logic/cheque_file.h"
#include "cheques/logic/cheque_kind.h"
#include "cheques/logic/deposit.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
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
  std::fprintf(stderr, "cheques_bench: %s\n", what.c_str());
  std::exit(1);
}

// "C" plus seven zero-padded digits, e.g. 12 gives "C0000012". These are the CODIGO values of the
// accumulator rows and of the movements.
std::string clientCode(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "C%07d", i);
  return b;
}

std::string number(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%08d", n);
  return b;
}

// Cheque j gets NUMERO kFirstCheque + j, e.g. "50000003" for j = 3. Invoice numbers instead count
// up from 1 per client.
constexpr int kFirstCheque = 50000000;

// PUBLIBASES must follow the G_CAMINO declaration, because it derives every table path from it. If
// creating or indexing the tables fails, the program exits.
void createCompany(datastore::Session& s) {
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) fail(st.toString());
  fs::create_directories(s.programDir / "EMP00001");
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value(std::string()));
  datastore::PUBLIBASES(s);
  ui::SilentProgress q;
  if (!datastore::INIBASES(s, q).completed || !datastore::INDEXBASES(s, q).completed) fail("company tables");
}

// Always opens shared (the false) with the single index named by indexVar. A failed open exits.
tables::WorkArea& open(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  auto a = datastore::openTable(
      s, {alias, s.rt.vars().get(var).text(), false, {s.rt.vars().get(indexVar).text()}, false});
  if (!a) fail(std::string(var) + ": " + a.status().toString());
  return **a;
}

// The || chain stops at the first failed call, and any failure exits, so no row is left
// half-written silently. Invoices and receipts pass empty numChe and bank.
void append(tables::WorkArea& movi, const std::string& code, const char* tip, const std::string& num, expr::Date d,
            expr::Date due, const expr::Number& amount, const std::string& comproba, const std::string& numChe,
            const std::string& bank) {
  if (!movi.appendBlank() || !movi.put("CODIGO", expr::Value(code)) || !movi.put("TIP", expr::Value(tip)) ||
      !movi.put("NUMERO", expr::Value(num)) || !movi.put("EMISION", expr::Value(d)) ||
      !movi.put("VENCE", expr::Value(due)) || !movi.put("MONTO", expr::Value(amount)) ||
      !movi.put("COMPROBA", expr::Value(comproba)) || !movi.put("NUM_CHE", expr::Value(numChe)) ||
      !movi.put("BANCO", expr::Value(bank)))
    fail("movement");
}

// Cheque j is cheque j / C of client j % C + 1; every client's fourth cheque is deposited.
int chequeClient(int j, int clients) { return j % clients + 1; }
// Cheques come in rounds of C, one per client; round j / C numbers 3, 7, 11 and so on are
// deposited. With C = 500, j = 1700 is in round 3 and is deposited, while j = 1200 is in round 2
// and stays outstanding.
bool depositedInFill(int j, int clients) { return (j / clients) % 4 == 3; }

// Invoices and receipts, then the cheques (K movements counting the deposits).
int fillBooks(datastore::Session& s, int clients, int movements, int chequeMovements) {
  // One accumulator row per client with only CODIGO set. The deposit later seeks these rows by
  // code.
  tables::WorkArea& acum = open(s, "Acum", "ORVACCOB", "ORVACCX1");
  for (int i = 1; i <= clients; ++i)
    if (!acum.appendBlank() || !acum.put("CODIGO", expr::Value(clientCode(i)))) fail("accumulator row");
  acum.unlockAll();
  tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  // Fixed seed 7, so every run builds the same books.
  std::mt19937 rng(7);
  // next[c] is client c's next invoice number; index 0 is unused.
  std::vector<int> next(static_cast<std::size_t>(clients) + 1, 1);
  const expr::Date day = *expr::Date::fromYmd(2026, 1, 15);
  for (int m = 0; m < movements - chequeMovements; ++m) {
    const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(clients));
    // Every third movement (m = 2, 5, 8…) is a receipt. It reuses the client's last invoice
    // number, at least 1, and carries minus half the amount. Invoices take next[c] and advance it.
    const bool receipt = m % 3 == 2;
    const int n = receipt ? std::max(1, next[static_cast<std::size_t>(c)] - 1) : next[static_cast<std::size_t>(c)]++;
    // Ranges from 1000 to 500999 cents, i.e. 10.00 to 5009.99.
    const long cents = 1000 + static_cast<long>(rng() % 500000);
    append(movi, clientCode(c), "FC", number(n), day.plusDays(m % 300), day.plusDays(m % 300 + 30),
           expr::Number::fromScaled(receipt ? -cents / 2 : cents, 2), (receipt ? "IN " : "FC") + number(n), "", "");
  }
  // The loop counts movements written, not cheques. A deposited cheque writes a second, negative
  // DEPOSITO row, unless that would pass K. So exactly K rows are written, and the cheques
  // returned number fewer than K.
  int cheques = 0;
  for (int written = 0; written < chequeMovements; ++cheques) {
    const std::string num = number(kFirstCheque + cheques);
    const std::string code = clientCode(chequeClient(cheques, clients));
    // Each cheque is worth 100.00 plus (j mod 9000) cents. Its due date falls within a year of the
    // issue day.
    const expr::Number value = expr::Number::fromScaled(10000 + cheques % 9000, 2);
    append(movi, code, "CH", num, day, day.plusDays(cheques % 365), value, "CH" + num, "CH001/001",
           "BANCO " + std::to_string(cheques % 7));
    ++written;
    if (depositedInFill(cheques, clients) && written < chequeMovements) {
      append(movi, code, "CH", num, day, day, value.negate(), "DEPOSITO", "DEPOSITO", "");
      ++written;
    }
  }
  movi.unlockAll();
  s.ws.closeAll();
  // The cheque count lets pick walk the same cheques again.
  return cheques;
}

// Two outstanding cheques of each of the first 50 clients, skipping `skip` per client.
std::vector<cheques::DepositCheque> pick(int clients, int cheques, int skip) {
  // Walks the cheques in fillBooks' order and keeps only clients 1–50 and undeposited cheques. k
  // counts each client's outstanding cheques, and the window [skip, skip + 2) keeps two of them.
  // Skips 0 and 2 therefore give disjoint selections. With K = 8C, each client has 7 cheques with
  // one deposited, leaving 6, so both windows are filled.
  std::vector<cheques::DepositCheque> out;
  std::map<int, int> seen;
  for (int j = 0; j < cheques && out.size() < 100; ++j) {
    const int c = chequeClient(j, clients);
    if (c > 50 || depositedInFill(j, clients)) continue;
    const int k = seen[c]++;
    if (k < skip || k >= skip + 2) continue;
    out.push_back({number(kFirstCheque + j), "", expr::Number(), clientCode(c)});
  }
  return out;
}

// One pass over the "CH" range of "TipCodiNum" summing per cheque.
double rangeScan(datastore::Session& s) {
  tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  auto t = std::chrono::steady_clock::now();
  // TIP leads the TipCodiNum key, so the CH..CH scope limits the walk to cheque movements. Here
  // the clock also covers setting the order and scope.
  movi.setOrder("TipCodiNum");
  movi.setScope(expr::Value("CH"), expr::Value("CH"));
  std::map<std::string, expr::Number> sums;
  for (movi.goTop(); !movi.eof(); movi.skip(1)) {
    auto code = movi.get("CODIGO");
    auto num = movi.get("NUMERO");
    auto amount = movi.get("MONTO");
    if (!code || !num || !amount) fail("scan");
    // The key is code + number, so a cheque and its deposit row add into one entry, and a
    // deposited cheque nets to zero.
    expr::Number& n = sums[code->text() + num->text()];
    n = n + amount->number();
  }
  const double took = seconds(t);
  s.ws.closeAll();
  return took;
}

// Every movement in physical order, keeping the cheque ones.
double fullScan(datastore::Session& s) {
  tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  // Order 0 walks records in physical order. The clock starts after this, so only the walk is
  // timed.
  movi.setOrder(0);
  auto t = std::chrono::steady_clock::now();
  std::map<std::string, expr::Number> sums;
  for (movi.goTop(); !movi.eof(); movi.skip(1)) {
    auto tip = movi.get("TIP");
    if (!tip) fail("scan");
    // Reads TIP on every record and skips non-cheques, so the time covers all M movements.
    if (tip->text() != "CH") continue;
    auto code = movi.get("CODIGO");
    auto num = movi.get("NUMERO");
    auto amount = movi.get("MONTO");
    expr::Number& n = sums[code->text() + num->text()];
    n = n + amount->number();
  }
  const double took = seconds(t);
  s.ws.closeAll();
  return took;
}

// The build is timed alone on movi in CodiNum order. Its rows are counted afterwards, outside the
// timing, and the file is reset before the tables close.
double buildFile(datastore::Session& s, cheques::ChequeFileLayout layout, long& rows) {
  tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  movi.setOrder("CodiNum");
  auto t = std::chrono::steady_clock::now();
  auto file = cheques::ChequeFile::build(s, movi, layout);
  if (!file) fail(file.status().toString());
  const double took = seconds(t);
  auto n = (*file)->area().countVisible();
  // If the count fails, 0 rows are reported.
  rows = n ? static_cast<long>(*n) : 0;
  file->reset();
  s.ws.closeAll();
  return took;
}

// The bare writes of a deposit: one −100 movement per cheque, then, per client, a seek and CREDITO
// set to 100 times its cheque count. There are no balance reads, no journal and no running
// balances.
double bareDeposit(datastore::Session& s, const std::vector<cheques::DepositCheque>& selection) {
  tables::WorkArea& acum = open(s, "Acum", "ORVACCOB", "ORVACCX1");
  tables::WorkArea& movi = open(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  const expr::Date day = *expr::Date::fromYmd(2026, 6, 30);
  auto t = std::chrono::steady_clock::now();
  std::map<std::string, int> codes;
  for (const cheques::DepositCheque& c : selection) {
    append(movi, c.code, "CH", c.number, day, day, expr::Number::fromInt(-100), "DEPOSITO", "DEPOSITO", "");
    ++codes[c.code];
  }
  for (const auto& [code, n] : codes) {
    auto hit = acum.seek(expr::Value(code));
    // A failed or missed seek, or a failed put, exits.
    if (!hit || !*hit || !acum.put("CREDITO", expr::Value(expr::Number::fromInt(100 * n)))) fail("accumulator");
  }
  movi.unlockAll();
  acum.unlockAll();
  // The commit results are not checked.
  movi.commit();
  acum.commit();
  const double took = seconds(t);
  s.ws.closeAll();
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 500;
  const int movements = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int chequeMovements = argc > 3 ? std::atoi(argv[3]) : 5000;
  const fs::path dir = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path() / "orv-cheques-bench";
  // pick draws from clients 1–50, and K >= 8C gives each client the four outstanding cheques the
  // two selections need. K <= M keeps the invoice count M − K non-negative.
  if (clients < 50 || chequeMovements > movements || chequeMovements < 8 * clients)
    fail("se necesitan al menos 50 clientes, K <= M y K >= 8 C");
  fs::remove_all(dir);
  fs::create_directories(dir);

  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, dir);
  createCompany(s);
  auto t = std::chrono::steady_clock::now();
  const int cheques = fillBooks(s, clients, movements, chequeMovements);
  std::printf("%d clientes, %d movimientos, %d de cheques (%d cheques) (%.1f s para crearlos)\n", clients, movements,
              chequeMovements, cheques, seconds(t));

  // Each scan and build opens and closes its own movement table, so no step inherits another's
  // order or scope.
  const double range = rangeScan(s);
  const double full = fullScan(s);
  long registerRows = 0, chronologyRows = 0;
  const double reg = buildFile(s, cheques::ChequeFileLayout::Register, registerRows);
  const double chrono = buildFile(s, cheques::ChequeFileLayout::Chronology, chronologyRows);

  // The baseline runs first, on the skip-2 cheques, so the real deposit's skip-0 cheques are still
  // outstanding.
  const double bare = bareDeposit(s, pick(clients, cheques, 2));
  const std::vector<cheques::DepositCheque> selection = pick(clients, cheques, 0);
  t = std::chrono::steady_clock::now();
  // Only GENERADEP is timed. Afterwards, all 100 selected cheques must be reported deposited.
  const cheques::DepositOutcome out =
      cheques::GENERADEP(s, cheques::receivedCheques(), *expr::Date::fromYmd(2026, 6, 30), selection);
  const double deposit = seconds(t);
  if (!out.posted || out.deposited.size() != selection.size()) fail("depósito");

  std::printf("operación                                   s  rango s  recorr. s   razón rango  razón recorrido\n");
  // Each ratio is the baseline divided by the operation, so a value above 1 means building the
  // file took less time than that scan.
  std::printf("lista de giradores (%6ld filas)   %9.3f %8.3f %9.3f   %9.2f  %9.2f\n", registerRows, reg, range, full,
              range / reg, full / reg);
  std::printf("cronología (%6ld cheques)         %9.3f %8.3f %9.3f   %9.2f  %9.2f\n", chronologyRows, chrono, range,
              full, range / chrono, full / chrono);
  std::printf("operación                                   s   base s   razón (base / operación)\n");
  std::printf("depósito de %zu cheques de 50 girad. %9.3f %8.3f   %.2f\n", selection.size(), deposit, bare,
              bare / deposit);
  // Removes the company and program files the run created.
  fs::remove_all(dir);
  return 0;
}
