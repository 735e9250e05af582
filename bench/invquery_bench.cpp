// The invoice query and the correction of a posted invoice on large books:
// a company with 10,000 sales headers over four years and 100,000
// inventory transactions by default (the target: 100,000 headers and
// 1,000,000 transactions, "invquery_bench 1000000"), 2,000 products and
// 200 clients. Measured:
//   1. opening the query (tables, period label, the totals of every
//      header: a walk of all of them, under the progress meter), the
//      totals of everything against the same walk done bare, and the
//      totals of one year through the date index (no walk of the other
//      years): their ratios;
//   2. the detail of one invoice (a new line buffer, its lines loaded,
//      totals) against reading its header and lines bare;
//   3. the correction of a 50-line credit invoice registered unchanged
//      (loaded, then GRABAVTAMOD: one posting that takes back the old
//      invoice and walks its 50 products by date) against the same writes
//      done bare (no journal, no locks, no walk); median of 10.
// Usage: invquery_bench [transactions] [folder]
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
#include "inventory/logic/stock_recompute.h"
#include "inventory/logic/stock_row.h"
#include "sales/logic/invoice_detail.h"
#include "sales/logic/invoice_query.h"
#include "sales/logic/sales_edit.h"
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
constexpr int kInvoices = 10;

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
    // Sales headers over four years, ten transactions each (their lines),
    // and the rest of the transactions purchases.
    tables::WorkArea& vts = openExclusive(s, "Vtas", "ORVTRVTS", "ORVTRVTX");
    tables::WorkArea& tr = openExclusive(s, "Tran", "ORVTRINV", "ORVTRINX");
    const expr::Date day0 = *expr::Date::fromYmd(2022, 1, 1);
    const long headers = transactions / 10;
    for (long h = 0; h < headers; ++h) {
      const expr::Date day = day0.plusDays(h * 1460 / std::max(1L, headers));
      const std::string numero = number8(h + 1);
      const std::string client = code("C", 1 + static_cast<int>(rng() % kClients), 7);
      check(vts.appendBlank(), "cabecera");
      vts.put("NUMERO", Value(numero));
      vts.put("TIPO", Value(std::string(h % 4 ? "FC" : "FE")));
      vts.put("CLIENTE", Value(client));
      vts.put("EMISION", Value(day));
      vts.put("VENCE", Value(day));
      vts.put("BASE", Value(Number::fromScaled(100000, 2)));
      vts.put("IVA", Value(Number::fromScaled(16000, 2)));
      vts.put("TOTAL_VTA", Value(Number::fromScaled(116000, 2)));
      vts.put("IBASE_A", Value(Number::fromScaled(100000, 2)));
      vts.put("TIVA_A", Value(Number::fromScaled(16000, 2)));
      for (int l = 0; l < 10; ++l) {
        check(tr.appendBlank(), "transacción");
        tr.put("PROV_CLI", Value(client));
        tr.put("NO_PARTE", Value(code("P", 1 + static_cast<int>(rng() % kProducts), 7)));
        tr.put("TIPO", Value(std::string(h % 4 ? "FC" : "FE")));
        tr.put("NUMERO", Value(numero));
        tr.put("FEC_TRA", Value(day));
        tr.put("CANTIDAD", Value(Number::fromInt(1)));
        tr.put("COSTO_TOT", Value(Number::fromScaled(500, 2)));
        tr.put("PRECI_TOT", Value(Number::fromScaled(10000, 2)));
        tr.put("IVA", Value(Number::fromInt(16)));
        tr.put("FEC_SYS", Value(std::string("20220101")));
        tr.put("HOR_SYS", Value(std::string("08:00:00")));
      }
    }
    check(vts.commit(), "cabeceras");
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

// A 50-line credit invoice of client 1, posted by GRABAVTA; its number.
std::string postInvoice(datastore::Session& s, std::mt19937& rng) {
  auto inv = sales::SalesInvoice::open(s, false);
  if (!inv) fail("factura");
  auto& vars = s.rt.vars();
  vars.set("MEMISION", Value(*expr::Date::fromYmd(2025, 12, 30)));
  vars.set("MCODIGO", Value(code("C", 1, 7)));
  if (!inv->clientLeft()) fail("cliente");
  std::vector<int> picked;
  while (picked.size() < kLines) {
    const int p = 1 + static_cast<int>(rng() % kProducts);
    if (std::find(picked.begin(), picked.end(), p) == picked.end()) picked.push_back(p);
  }
  for (int p : picked) {
    vars.set("MNO_PARTE", Value(code("P", p, 7)));
    if (!inv->productLeft()) fail("producto");
    vars.set("MCANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 5))));
    if (!inv->GRABAITEMV(false)) fail("línea");
  }
  const sales::PostOutcome r = inv->GRABAVTA(false);
  if (!r.posted) fail("GRABAVTA");
  return r.numero;
}

std::uint32_t headerOf(datastore::Session& s, const std::string& numero) {
  tables::WorkArea& h = openShared(s, "FHdr", "ORVTRVTS", "ORVTRVTX");
  check(h.setOrder("NumTipo"), "orden");
  auto hit = h.seek(Value(numero));
  const std::uint32_t recno = hit && *hit ? h.recno() : 0;
  s.ws.close(h.number());
  if (!recno) fail("cabecera");
  return recno;
}

// The correction's writes done bare: the old header, its 50 transactions
// and its movement deleted, the same appended again, the 50 stock rows and
// the balance rewritten, every table committed; no journal, no locks.
double bareCorrection(datastore::Session& s, const std::string& numero) {
  tables::WorkArea& vts = openShared(s, "BVts", "ORVTRVTS", "ORVTRVTX");
  tables::WorkArea& tr = openShared(s, "BTrn", "ORVTRINV", "ORVTRINX");
  tables::WorkArea& acum = openShared(s, "BAcu", "ORVACINV", "ORVACIX1");
  tables::WorkArea& movi = openShared(s, "BMov", "ORVTRCOB", "ORVTRCX1");
  tables::WorkArea& acc = openShared(s, "BAcc", "ORVACCOB", "ORVACCX1");
  check(vts.setOrder("NumTipo"), "orden");
  check(tr.setOrder("TipoNumero"), "orden");
  check(acum.setOrder("AcNoParte"), "orden");
  check(movi.setOrder("CodiNum"), "orden");
  check(acc.setOrder(1), "orden");
  const inventory::StockRowFields fields(acum);
  const auto t = Clock::now();
  auto hit = vts.seek(Value(numero));
  if (!hit || !*hit) fail("cabecera");
  check(vts.appendBlank(), "cabecera");
  vts.put("NUMERO", Value(numero));
  vts.put("TIPO", Value(std::string("FC")));
  std::vector<std::uint32_t> lines;
  auto th = tr.seek(Value("FC" + numero));
  for (tables::Status st = tables::Status::ok(); th && *th && st && !tr.eof(); st = tr.skip(1)) {
    if (tr.get("NUMERO")->text() != numero) break;
    lines.push_back(tr.recno());
  }
  for (std::uint32_t r : lines) {
    check(tr.goTo(r), "transacción");
    const std::string p = tr.get("NO_PARTE")->text();
    auto ah = acum.seek(Value(inventory::productKey(p)));
    if (!ah || !*ah) fail("fila");
    inventory::StockRow row = fields.read(acum);
    check(fields.write(acum, row), "existencias");
    check(tr.appendBlank(), "transacción");
    tr.put("NO_PARTE", Value(p));
    tr.put("TIPO", Value(std::string("FC")));
    tr.put("NUMERO", Value(numero));
  }
  auto mh = movi.seek(Value(code("C", 1, 7) + numero));
  if (mh && *mh) {
    check(movi.appendBlank(), "movimiento");
    movi.put("CODIGO", Value(code("C", 1, 7)));
    movi.put("NUMERO", Value(numero));
  }
  auto ch = acc.seek(Value(code("C", 1, 7)));
  if (ch && *ch) check(acc.put("DEBITO", Value(acc.get("DEBITO")->number())), "saldo");
  for (tables::WorkArea* a : {&vts, &tr, &acum, &movi, &acc}) check(a->commit(), "commit");
  const double took = seconds(t);
  for (tables::WorkArea* a : {&vts, &tr, &acum, &movi, &acc}) s.ws.close(a->number());
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  const long transactions = argc > 1 ? std::atol(argv[1]) : 100000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "orv-invquery-bench";
  setName("invquery_bench");
  Program program(dir);
  datastore::Session& s = program.s;
  accounts::registerAccountRebuilds(s);

  auto t = Clock::now();
  makeBooks(s, "EMP00001", transactions, 2000);
  selectBooks(s, "EMP00001");
  // Books as the postings leave them: every transaction's cost and balances
  // and every stock row as the recomputation gives them.
  if (const inventory::RecomputeOutcome r = inventory::recomputeStock(s); !r.status) fail(r.status.toString());
  std::printf("EMP00001: %ld cabeceras de venta, %ld transacciones (%.1f s para crearlas y recalcularlas)\n", transactions / 10,
              transactions, seconds(t));
  selectBooks(s, "EMP00001");

  // 1: the query opened (its first totals: every header), then the totals
  // recomputed over everything and over one year, in turn.
  std::vector<double> open, all, year, detail, detailBare;
  for (int i = 0; i < 3; ++i) {
    t = Clock::now();
    auto q = sales::InvoiceQuery::open(s, "CLIE", false);
    if (!q) fail("consulta");
    open.push_back(seconds(t));
    q.reset();
    s.held.clear();
  }
  auto q = sales::InvoiceQuery::open(s, "CLIE", false);
  if (!q) fail("consulta");
  long everything = 0, inYear = 0;
  for (int i = 0; i < 7; ++i) {
    s.rt.vars().set("DFECINI", Value(expr::Date()));
    s.rt.vars().set("DFECFIN", Value(expr::Date()));
    t = Clock::now();
    everything = q->SUMDATFACS().count;
    all.push_back(seconds(t));
    q->setRange(*expr::Date::fromYmd(2024, 1, 1), *expr::Date::fromYmd(2024, 12, 31));
    t = Clock::now();
    inYear = q->HACEFILTRO().count;
    year.push_back(seconds(t));
  }
  // The same walk of every header done bare (its three sums, no meter, no
  // selection): what the meter and the query's bookkeeping cost.
  std::vector<double> walkBare;
  {
    tables::WorkArea& h = openShared(s, "BWlk", "ORVTRVTS", "ORVTRVTX");
    h.setOrder("NumTipo");
    const int base = h.fieldPos("BASE"), vat = h.fieldPos("IVA"), total = h.fieldPos("TOTAL_VTA");
    for (int i = 0; i < 7; ++i) {
      t = Clock::now();
      Number b, v, tt;
      for (tables::Status st = h.goTop(); st && !h.eof(); st = h.skip(1)) {
        b = b + h.get(base)->number();
        v = v + h.get(vat)->number();
        tt = tt + h.get(total)->number();
      }
      walkBare.push_back(seconds(t));
    }
    s.ws.close(h.number());
  }
  std::printf("  %ld facturas en total, %ld en 2024\n", everything, inYear);
  std::printf("  consulta abierta: %.4f s; totales de todo: %.4f s (recorrido sin más %.4f s, razón %.2f); totales de "
              "un año por el índice de fechas: %.4f s, razón año/todo %.3f\n",
              median(open), median(all), median(walkBare), median(all) / median(walkBare), median(year),
              median(year) / median(all));
  // 2: the detail of the year's first invoice, against reading its header and lines bare.
  for (int i = 0; i < 5; ++i) {
    tables::WorkArea* h = q->headers();
    h->goTop();
    const std::uint32_t recno = h->recno();
    const std::string numero = h->get("NUMERO")->text(), tipo = h->get("TIPO")->text();
    t = Clock::now();
    {
      auto d = sales::SalesDetail::open(s, recno);
      if (!d) fail("detalle");
    }
    detail.push_back(seconds(t));
    tables::WorkArea& tr = openShared(s, "DTrn", "ORVTRINV", "ORVTRINX");
    check(tr.setOrder("TipoNumero"), "orden");
    t = Clock::now();
    check(h->goTo(recno), "cabecera");
    int n = 0;
    auto hit = tr.seek(Value(tipo + numero));
    for (tables::Status st = tables::Status::ok(); hit && *hit && st && !tr.eof(); st = tr.skip(1)) {
      if (tr.get("NUMERO")->text() != numero) break;
      volatile auto x = tr.get("PRECI_TOT")->number().sign();
      (void)x;
      ++n;
    }
    detailBare.push_back(seconds(t));
    s.ws.close(tr.number());
  }
  q.reset();
  s.held.clear();
  std::printf("  detalle de una factura (10 líneas, archivo de líneas nuevo): %.4f s, lectura sin más %.5f s, "
              "razón %.1f\n",
              median(detail), median(detailBare), median(detail) / std::max(1e-9, median(detailBare)));

  // 4: the correction of a 50-line invoice registered unchanged, against its writes done bare.
  std::mt19937 rng(11);
  std::vector<double> edit, bare;
  for (int i = 0; i < kInvoices; ++i) {
    const std::string numero = postInvoice(s, rng);
    s.held.clear();
    const std::uint32_t recno = headerOf(s, numero);
    t = Clock::now();
    auto e = sales::SalesEdit::open(s, recno, false);
    if (!e) fail("EDITAFAC");
    const sales::EditOutcome r = e->GRABAVTAMOD();
    edit.push_back(seconds(t));
    if (!r.posted) fail("GRABAVTAMOD");
    e.reset();
    bare.push_back(bareCorrection(s, numero));
  }
  std::printf(
      "  corrección de una factura de %d líneas (carga y GRABAVTAMOD): %.4f s, escrituras sin diario %.4f s, "
      "razón %.2f\n",
      kLines, median(edit), median(bare), median(edit) / median(bare));
  return 0;
}
