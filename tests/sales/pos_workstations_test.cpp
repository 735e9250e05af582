// Counter sales at several workstations at once, as real processes selling
// the same products, and a counter killed right after each write of its
// posting: after the recovery every sale is whole (header, both lines,
// payment rows adding up to its total) or absent, the numbers are unique,
// the stock rows say what the transactions say, and no receipt was printed
// for a sale that is not in the books.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_check.h"
#include "reports/logic/default_library.h"
#include "sales/logic/cashier_registers.h"
#include "sales_fixture.h"
#include "tables/work_area.h"
#include "test_books.h"

extern char** environ;

namespace orv::sales::testing {
namespace {

namespace fs = std::filesystem;
using expr::Value;

struct Worker {
  pid_t pid = -1;
  int out = -1;
};

Worker start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> all = {ORV_SALES_WORKER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ORV_CRASH_", 0) != 0) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Worker w;
  if (posix_spawn(&w.pid, ORV_SALES_WORKER, &fa, nullptr, argv.data(), envp.data()) != 0) w.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  w.out = fds[0];
  return w;
}

int finish(Worker& w, std::string* output = nullptr) {
  char buf[4096];
  ssize_t n;
  std::string text;
  while ((n = ::read(w.out, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(w.out);
  int status = 0;
  ::waitpid(w.pid, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The books of one copy of the installation, seen by a workstation of this process.
struct Books {
  explicit Books(const fs::path& dir) : s(rt, ws, ui, dir) {
    accounts::testing::selectCompany(s, "TERMINAL.009");
    inventory::registerInventoryRebuilds(s);
    accounts::registerAccountRebuilds(s);
  }
  // Every sale whole; returns the numbers of the sales.
  std::set<std::string> expectWholeSales() {
    std::map<std::string, expr::Number> totals;
    {
      inventory::OpenedTable h(s, "ORVTRVTS", "ORVTRVTX", "ChVt", true);
      tables::WorkArea& a = h.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const std::string n = datastore::trimRight(accounts::textOf(a, "NUMERO"));
        EXPECT_EQ(totals.count(n), 0u) << "número repetido " << n;
        EXPECT_EQ(accounts::textOf(a, "ORIGEN"), "POS") << n;
        totals[n] = accounts::numberOf(a, "TOTAL_VTA");
      }
    }
    std::map<std::string, int> lines;
    {
      inventory::StockTables t(s, true);
      tables::WorkArea& a = t.transactions();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
        if (accounts::textOf(a, "TIPO") == "FE") ++lines[datastore::trimRight(accounts::textOf(a, "NUMERO"))];
    }
    std::map<std::string, expr::Number> paid;
    std::map<std::string, int> rows;
    {
      inventory::OpenedTable p(s, "ORVFRMPG", "ORVFRMPX", "ChPg", true);
      tables::WorkArea& a = p.area();
      for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
        const std::string n = datastore::trimRight(accounts::textOf(a, "NUMERO"));
        paid[n] = paid[n] + accounts::numberOf(a, "VALOR_PAGO");
        ++rows[n];
      }
    }
    std::set<std::string> sales;
    for (const auto& [n, total] : totals) {
      sales.insert(n);
      EXPECT_EQ(lines[n], 2) << n;
      EXPECT_EQ(rows[n], 3) << n;  // card, cash, change
      EXPECT_EQ(paid[n], total) << n;
    }
    for (const auto& [n, count] : lines) EXPECT_EQ(totals.count(n), 1u) << "líneas sin venta " << n;
    for (const auto& [n, amount] : paid) EXPECT_EQ(totals.count(n), 1u) << "pagos sin venta " << n;
    inventory::StockTables t(s, true);
    const inventory::StockCheckReport check = inventory::checkStock(t.transactions(), t.accumulations());
    EXPECT_TRUE(check.ok()) << (check.differences.empty() ? check.status.toString() : check.differences[0]);
    return sales;
  }
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  datastore::Session s;
};

// The sale numbers of the receipts printed into a file target.
std::set<std::string> receiptNumbers(const fs::path& file) {
  std::set<std::string> out;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  const std::string mark = "Venta POS No. ";
  while (std::getline(in, line)) {
    const auto at = line.find(mark);
    if (at != std::string::npos) out.insert(datastore::trimRight(line.substr(at + mark.size())));
  }
  return out;
}

class PosWorkstationsTest : public SalesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reports::installDefaultLibrary(*s));
    auto reg = CashierRegister::open(*s);
    ASSERT_TRUE(reg);
    reg->DATOSVENDD('N');
    setVar("MCODIGO", Value(std::string("CAJ01")));
    setVar("MEMPRESA", Value(std::string("ANA CAJERA")));
    ASSERT_TRUE(reg->GRABAVEND('N'));
    reg.reset();
    auto issuers = IssuerRegister::open(*s);
    issuers->DATOSEMISPG('N');
    setVar("MEMISOR", Value(std::string("VISA")));
    ASSERT_TRUE(issuers->GRABAEMISPG('N', 2));
    issuers.reset();
    addPricedProduct("P1", "TORNILLO", "A", "16", "116.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "54.00");
    stockUp("P1", "100", "6000.00");
    stockUp("P2", "100", "2000.00");
    ws.closeAll();
  }
  std::vector<std::string> args(const fs::path& dir, int terminal, int count) {
    return {"pos", dir.string(), "TERMINAL.00" + std::to_string(terminal), std::to_string(count)};
  }
};

TEST_F(PosWorkstationsTest, TwoCountersSellingTheSameProducts) {
  Worker a = start(args(dir(), 1, 5));
  Worker b = start(args(dir(), 2, 5));
  std::string outA, outB;
  EXPECT_EQ(finish(a, &outA), 0) << outA;
  EXPECT_EQ(finish(b, &outB), 0) << outB;
  Books books(dir());
  const std::set<std::string> sales = books.expectWholeSales();
  EXPECT_EQ(sales.size(), 10u);
  EXPECT_EQ(*sales.begin(), "50000001");
  EXPECT_EQ(*sales.rbegin(), "50000010");
  EXPECT_EQ(rowOf("P1").qsaldo, N("90"));
  EXPECT_EQ(rowOf("P2").qsaldo, N("80"));
  std::set<std::string> printed = receiptNumbers(dir() / "recibos-TERMINAL.001.txt");
  for (const std::string& n : receiptNumbers(dir() / "recibos-TERMINAL.002.txt")) printed.insert(n);
  EXPECT_EQ(printed, sales);
}

TEST_F(PosWorkstationsTest, CounterKilledAfterEachWriteNeverPrintsALostSale) {
  int crashes = 0;
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE("muere tras la escritura " + std::to_string(n));
    const fs::path run = dir().string() + "-pos" + std::to_string(n);
    accounts::testing::copyInstallation(dir(), run);
    Worker other = start(args(run, 1, 2));
    Worker killed = start(args(run, 2, 2), {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n), "ORV_CRASH_SITES=posting"});
    EXPECT_EQ(finish(other), 0);
    const int rc = finish(killed);
    if (rc == 86) ++crashes;
    else EXPECT_EQ(rc, 0);
    Worker recover = start({"recover", run.string(), "TERMINAL.003"});
    EXPECT_EQ(finish(recover), 0);
    Books books(run);
    const std::set<std::string> sales = books.expectWholeSales();
    for (const char* file : {"recibos-TERMINAL.001.txt", "recibos-TERMINAL.002.txt"})
      for (const std::string& number : receiptNumbers(run / file))
        EXPECT_EQ(sales.count(number), 1u) << "recibo sin venta " << number;
    fs::remove_all(run);
  }
  EXPECT_GT(crashes, 0);
}

}  // namespace
}  // namespace orv::sales::testing
