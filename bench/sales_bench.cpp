// The sales invoice on large books. Two companies are made, a small one
// (default 10,000 inventory transactions and 2,000 receivable movements) and
// a large one (default 100,000 and 20,000; the target sizes are 1,000,000
// and 200,000: "sales_bench 1000000 200000"), each with 2,000 products and
// 200 clients, one client holding 1 % of the movements. On each:
//   1. GRABAVTA of a 50-line credit invoice (number under the sequence lock,
//      50 stock rows locked and moved, 50 transactions, the header, the
//      receivable and the balance, through the posting journal): median of
//      30 invoices   vs the same writes done bare in this process, one
//      after each invoice (the
//      header, 50 transactions and the movement appended with all their
//      tags, 50 stock rows, the balance and the sequence rewritten, every
//      table committed; no journal, no locks)
//   2. the posting's time on the large books against the small ones: it
//      must not grow with the books.
// Then, on the small company:
//   3. entering a line on a buffer that already holds 1,000 lines: the
//      product looked up by code, its stock row read for the stock panel,
//      the line saved and the totals recomputed over every line (the
//      screen's work for one line)   vs the same line entered on a buffer of
//      10 lines; the time per line.
// Usage: sales_bench [large transactions] [large movements] [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "accounts/logic/accounts_functions.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "datastore/logic/maintenance.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_row.h"
#include "sales/logic/sales_invoice.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
using namespace orv::bench;
namespace fs = std::filesystem;
using expr::Number;
using expr::Value;

namespace {

constexpr int kProducts = 2000;
constexpr int kClients = 200;
constexpr int kLines = 50;
constexpr int kInvoices = 30;

// One company folder with its sequences, products, clients and books.
void makeBooks(datastore::Session& s, const std::string& folder, long transactions, long movements) {
  startBooks(s, folder);
  std::mt19937 rng(7);
  {
    tables::WorkArea& prod = openExclusive(s, "Prod", "ORVPROD", "ORVPRODX");
    tables::WorkArea& acum = openExclusive(s, "Acum", "ORVACINV", "ORVACIX1");
    const char* classes[] = {"A", "B"};
    for (int i = 1; i <= kProducts; ++i) {
      check(prod.appendBlank(), "producto");
      prod.put("NO_PARTE", Value(code("P", i, 7)));
      prod.put("BARRAS", Value(code("77", i, 11)));
      prod.put("DESCRIP", Value("PRODUCTO " + std::to_string(i)));
      prod.put("UNIDAD", Value(std::string("UND")));
      prod.put("CIVA", Value(std::string(classes[i % 2])));
      prod.put("IVA", Value(Number::fromInt(i % 2 ? 8 : 16)));
      prod.put("PRECIO_A", Value(Number::fromScaled(1000 + i, 2)));
      check(acum.appendBlank(), "existencias");
      inventory::StockRow row;
      row.qacentra = Number::fromInt(1000000);
      row.vacentra = Number::fromInt(5000000);
      row.bod[0] = row.qacentra;
      row.settleBalances();
      row.cstPromd = Number::fromInt(5);
      acum.put("NO_PARTE", Value(code("P", i, 7)));
      check(inventory::StockRowFields(acum).write(acum, row), "existencias");
    }
    check(prod.commit(), "productos");
    check(acum.commit(), "existencias");
  }
  {
    tables::WorkArea& tr = openExclusive(s, "Tran", "ORVTRINV", "ORVTRINX");
    const expr::Date day0 = *expr::Date::fromYmd(2025, 1, 1);
    for (long m = 0; m < transactions; ++m) {
      check(tr.appendBlank(), "transacción");
      tr.put("PROV_CLI", Value(std::string("00000000")));
      tr.put("NO_PARTE", Value(code("P", 1 + static_cast<int>(rng() % kProducts), 7)));
      tr.put("TIPO", Value(std::string(m % 3 ? "CC" : "FC")));
      tr.put("NUMERO", Value(number8(m)));
      tr.put("FEC_TRA", Value(day0.plusDays(m * 365 / std::max(1L, transactions))));
      tr.put("CANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 20))));
      tr.put("COSTO_TOT", Value(Number::fromScaled(500 + static_cast<int>(rng() % 1000), 2)));
      tr.put("FEC_SYS", Value(std::string("20250101")));
      tr.put("HOR_SYS", Value(std::string("08:00:00")));
    }
    check(tr.commit(), "transacciones");
  }
  {
    tables::WorkArea& cli = openExclusive(s, "Clie", "ORVCLNT", "ORVCLNTX");
    tables::WorkArea& acc = openExclusive(s, "AcCo", "ORVACCOB", "ORVACCX1");
    tables::WorkArea& movi = openExclusive(s, "Movi", "ORVTRCOB", "ORVTRCX1");
    // Client 1 holds 1 % of the movements, the others share the rest.
    const long first = movements / 100;
    long written = 0;
    for (int c = 1; c <= kClients; ++c) {
      const std::string cc = code("C", c, 7);
      check(cli.appendBlank(), "cliente");
      cli.put("DPTO", Value(std::string("CLIE")));
      cli.put("CODIGO", Value(cc));
      cli.put("EMPRESA", Value("CLIENTE " + std::to_string(c)));
      cli.put("DIAS", Value(Number::fromInt(30)));
      cli.put("PRECIO", Value(std::string("A")));
      const long count = c == 1 ? first : (movements - first) / (kClients - 1);
      Number balance;
      for (long k = 0; k < count; ++k, ++written) {
        const Number monto = Number::fromScaled(10000 + static_cast<int>(rng() % 90000), 2);
        balance = balance + monto;
        check(movi.appendBlank(), "movimiento");
        movi.put("CODIGO", Value(cc));
        movi.put("TIP", Value(std::string("FC")));
        movi.put("NUMERO", Value(number8(k + 1)));
        movi.put("EMISION", Value(*expr::Date::fromYmd(2025, 1, 1)));
        movi.put("MONTO", Value(monto));
        movi.put("SLD_ACUM", Value(balance));
      }
      check(acc.appendBlank(), "saldo");
      acc.put("CODIGO", Value(cc));
      acc.put("DEBITO", Value(balance));
      acc.put("SALDO", Value(balance));
    }
    check(cli.commit(), "clientes");
    check(acc.commit(), "saldos");
    check(movi.commit(), "movimientos");
    s.ws.closeAll();
    // The sales invoices' numbers start above those of the old movements.
    tables::WorkArea& seq = openExclusive(s, "NuD2", "ORVNUDOC", "ORVNUDOX");
    for (seq.goTop(); !seq.eof(); seq.skip(1))
      if (seq.get("T_DOCUM")->text().rfind("FV", 0) == 0) seq.put("NUM_INI", Value(number8(movements + 1)));
    check(seq.commit(), "consecutivos");
  }
  s.ws.closeAll();
}

// The invoice's 50 lines into the buffer, as GRABAITEMV saves them.
void enterLines(sales::SalesInvoice& inv, datastore::Session& s, std::mt19937& rng) {
  inv.INICIVTA();
  auto& vars = s.rt.vars();
  vars.set("MEMISION", Value(*expr::Date::fromYmd(2025, 6, 2)));
  vars.set("MCODIGO", Value(code("C", 1, 7)));
  if (!inv.clientLeft()) fail("cliente");
  std::vector<int> picked;
  while (picked.size() < kLines) {
    const int p = 1 + static_cast<int>(rng() % kProducts);
    if (std::find(picked.begin(), picked.end(), p) == picked.end()) picked.push_back(p);
  }
  for (int p : picked) {
    vars.set("MNO_PARTE", Value(code("P", p, 7)));
    if (!inv.productLeft()) fail("producto");
    vars.set("MCANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 5))));
    if (!inv.GRABAITEMV(false)) fail("línea");
  }
}

// The same writes bare: no journal, no locks, every table committed.
class BareWrites {
 public:
  explicit BareWrites(datastore::Session& s)
      : s_(s),
        vts_(openShared(s, "BVts", "ORVTRVTS", "ORVTRVTX")),
        tr_(openShared(s, "BTrn", "ORVTRINV", "ORVTRINX")),
        acum_(openShared(s, "BAcu", "ORVACINV", "ORVACIX1")),
        movi_(openShared(s, "BMov", "ORVTRCOB", "ORVTRCX1")),
        acc_(openShared(s, "BAcc", "ORVACCOB", "ORVACCX1")),
        seq_(openShared(s, "BSeq", "ORVNUDOC", "ORVNUDOX")),
        fields_((check(acum_.setOrder("AcNoParte"), "orden"), acum_)) {
    check(acc_.setOrder(1), "orden");
  }
  ~BareWrites() {
    for (tables::WorkArea* a : {&vts_, &tr_, &acum_, &movi_, &acc_, &seq_}) s_.ws.close(a->number());
  }
  // One invoice's writes; the seconds they took.
  double invoice(int i) {
    const std::string numero = number8(90000000 + i);
    const auto t = Clock::now();
    check(seq_.goTop(), "consecutivo");
    check(seq_.put("NUM_INI", Value(numero)), "consecutivo");
    check(vts_.appendBlank(), "cabecera");
    vts_.put("NUMERO", Value(numero));
    vts_.put("TIPO", Value(std::string("FC")));
    vts_.put("CLIENTE", Value(code("C", 1, 7)));
    vts_.put("TOTAL_VTA", Value(Number::fromInt(1000)));
    for (int l = 0; l < kLines; ++l) {
      const std::string p = code("P", 1 + static_cast<int>(rng_() % kProducts), 7);
      auto hit = acum_.seek(Value(inventory::productKey(p)));
      if (!hit || !*hit) fail("fila de existencias");
      inventory::StockRow row = fields_.read(acum_);
      inventory::StockMove mv;
      mv.tipo = "FC";
      mv.numero = numero;
      mv.bod = "1";
      mv.cantidad = Number::fromInt(2);
      mv.costoTot = inventory::costAtAverage(row, mv.cantidad);
      inventory::post(row, mv);
      check(fields_.write(acum_, row), "existencias");
      check(tr_.appendBlank(), "transacción");
      tr_.put("NO_PARTE", Value(p));
      tr_.put("TIPO", Value(std::string("FC")));
      tr_.put("NUMERO", Value(numero));
      tr_.put("CANTIDAD", Value(mv.cantidad));
      tr_.put("COSTO_TOT", Value(mv.costoTot));
      tr_.put("QEXIST", Value(row.qsaldo));
      tr_.put("VEXIST", Value(row.vsaldo));
    }
    check(movi_.appendBlank(), "movimiento");
    movi_.put("CODIGO", Value(code("C", 1, 7)));
    movi_.put("TIP", Value(std::string("FC")));
    movi_.put("NUMERO", Value(numero));
    movi_.put("MONTO", Value(Number::fromInt(1000)));
    auto hit = acc_.seek(Value(code("C", 1, 7)));
    if (!hit || !*hit) fail("saldo");
    check(acc_.put("DEBITO", Value(acc_.get("DEBITO")->number() + Number::fromInt(1000))), "saldo");
    for (tables::WorkArea* a : {&seq_, &vts_, &tr_, &acum_, &movi_, &acc_}) check(a->commit(), "commit");
    return seconds(t);
  }

 private:
  datastore::Session& s_;
  tables::WorkArea &vts_, &tr_, &acum_, &movi_, &acc_, &seq_;
  const inventory::StockRowFields fields_;
  std::mt19937 rng_{5};
};

struct PostingTimes {
  double posting = 0;  // median GRABAVTA
  double bare = 0;     // median of the same writes bare
};

// kInvoices invoices posted by GRABAVTA, each followed by the same writes
// done bare, in turn, so that both see the same machine load.
PostingTimes postInvoices(datastore::Session& s) {
  auto inv = sales::SalesInvoice::open(s, false);
  if (!inv) fail("factura");
  BareWrites bare(s);
  std::mt19937 rng(3);
  std::vector<double> posting, bareTimes;
  for (int i = 0; i < kInvoices; ++i) {
    enterLines(*inv, s, rng);
    const auto t = Clock::now();
    const sales::PostOutcome r = inv->GRABAVTA(false);
    posting.push_back(seconds(t));
    if (!r.posted) fail("GRABAVTA");
    bareTimes.push_back(bare.invoice(i));
  }
  return {median(posting), median(bareTimes)};
}

struct LineTimes {
  double small = 0;  // per line on a buffer of 10 lines
  double large = 0;  // per line on a buffer of 1,000 lines
};

// One line as the screen enters it: product looked up, stock panel, saved, totals.
double enterOneLine(sales::SalesInvoice& inv, datastore::Session& s, int p) {
  const auto t = Clock::now();
  s.rt.vars().set("MNO_PARTE", Value(code("P", p, 7)));
  if (!inv.productLeft()) fail("producto");
  volatile auto panel = inv.stockPanel()[0].sign();
  (void)panel;
  s.rt.vars().set("MCANTIDAD", Value(Number::fromInt(1)));
  if (!inv.entry().save().saved) fail("línea");
  return seconds(t);
}

LineTimes lineEntry(datastore::Session& s) {
  auto inv = sales::SalesInvoice::open(s, false);
  if (!inv) fail("factura");
  auto& vars = s.rt.vars();
  vars.set("MCODIGO", Value(code("C", 2, 7)));
  if (!inv->clientLeft()) fail("cliente");
  inv->entry().beginNew();
  LineTimes out;
  std::vector<double> t10, t1000;
  for (int n = 0; n < 1030; ++n) {
    const double t = enterOneLine(*inv, s, 1 + n % kProducts);
    if (n >= 10 && n < 30) t10.push_back(t);
    if (n >= 1000) t1000.push_back(t);
  }
  out.small = median(t10);
  out.large = median(t1000);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const long largeTransactions = argc > 1 ? std::atol(argv[1]) : 100000;
  const long largeMovements = argc > 2 ? std::atol(argv[2]) : 20000;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "orv-sales-bench";
  setName("sales_bench");
  Program program(dir);
  datastore::Session& s = program.s;
  accounts::registerAccountRebuilds(s);

  struct Size {
    const char* folder;
    long transactions, movements;
    double posting = 0, bare = 0;
  } sizes[] = {{"EMP00001", 10000, 2000}, {"EMP00002", largeTransactions, largeMovements}};
  for (Size& z : sizes) {
    auto t = Clock::now();
    makeBooks(s, z.folder, z.transactions, z.movements);
    std::printf("%s: %ld transacciones, %ld movimientos (%.1f s para crearlos)\n", z.folder, z.transactions,
                z.movements, seconds(t));
    selectBooks(s, z.folder);
    const PostingTimes pt = postInvoices(s);
    z.posting = pt.posting;
    z.bare = pt.bare;
    std::printf("  factura de %d líneas: GRABAVTA %.4f s, escrituras sin diario %.4f s, razón %.2f\n", kLines,
                z.posting, z.bare, z.bare > 0 ? z.posting / z.bare : 0);
  }
  std::printf("GRABAVTA en libros grandes / pequeños: %.2f (sin diario: %.2f)\n",
              sizes[1].posting / sizes[0].posting, sizes[1].bare / sizes[0].bare);

  selectBooks(s, sizes[0].folder);
  const LineTimes lines = lineEntry(s);
  std::printf(
      "línea en pantalla (producto, existencias, grabación, totales): %.3f ms con 10 líneas, "
      "%.3f ms con 1.000 líneas, razón %.2f\n",
      lines.small * 1000, lines.large * 1000, lines.large / lines.small);
  return 0;
}
