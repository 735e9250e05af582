// The point of sale on large books: a catalogue of 100,000 products (each
// with a barcode and its stock row) in two companies, a small one with
// 10,000 inventory transactions and a large one (default 100,000; the
// target is 1,000,000: "pos_bench 1000000").
//   1. per scanned item, on the large company: the barcode lookup of the
//      counter (PRODUCTOPOS: the code tried first, then the barcode tag,
//      the product's values and its stock row read)   vs a bare seek of the
//      barcode tag in the same table;
//   2. per scanned item: the whole line entry (lookup, price, the line
//      saved into the buffer and the totals recomputed over the sale's 20
//      lines)   vs the bare work (barcode seek and one buffer append);
//   3. GRABAVTAPOS of a 20-line sale paid by card and cash with change
//      (the "FP" number under its lock, 20 stock rows locked and moved, 20
//      transactions, the header and 3 payment rows through the posting
//      journal): median of 30 sales   vs the same writes done bare in this
//      process, one after each sale; on both companies, and the posting's
//      time on the large books against the small ones (it must not grow
//      with the books).
// Usage: pos_bench [large transactions] [products] [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/session.h"
#include "datastore/logic/maintenance.h"
#include "expr/runtime.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_row.h"
#include "numbering/logic/pos_settings.h"
#include "sales/logic/pos_sale.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
using namespace orv::bench;
namespace fs = std::filesystem;
using expr::Number;
using expr::Value;

namespace {

// Builds two company folders with the same catalogue but different transaction counts, then times
// the point-of-sale code against hand-written versions of its table work. makeBooks fills each
// folder; postSales rings up, pays and posts kSales sales through one PosSale, timing each
// GRABAVTAPOS and, right after it, one BareWrites sale; scans times single barcode scans and line
// entries on the large company only. Every sample list is reduced to its median, and main prints
// the posting/bare, large/small and lookup/seek ratios. main always calls selectBooks on a folder
// after makeBooks and before any timing function runs on it.
constexpr int kLines = 20;
constexpr int kSales = 30;
// Scan samples per run; with kLines at 20, scans starts a fresh sale 20 times, at n = 0, 20, …,
// 380.
constexpr int kScans = 400;

// makeBooks and both scan loops build barcodes only through this, so any index drawn from
// 1..products names a product that has one.
std::string barcode(long i) { return code("77", i, 11); }

// Fills a folder with one product and one stock row per index 1..products, then `transactions`
// random inventory transactions, one cashier client CAJ01 and, only if the issuer table is empty,
// one issuer row. Each table is committed at the end of its own block.
void makeBooks(datastore::Session& s, const std::string& folder, long products, long transactions) {
  startBooks(s, folder);
  // Fixed seed: the same arguments rebuild the same books.
  std::mt19937 rng(7);
  {
    tables::WorkArea& prod = bench::openTable(s, "Prod", "ORVPROD", "ORVPRODX", true);
    tables::WorkArea& acum = bench::openTable(s, "Acum", "ORVACINV", "ORVACIX1", true);
    const char* classes[] = {"A", "B"};
    for (long i = 1; i <= products; ++i) {
      check(prod.appendBlank(), "producto");
      prod.put("NO_PARTE", Value(code("P", i, 7)));
      prod.put("BARRAS", Value(barcode(i)));
      prod.put("DESCRIP", Value("PRODUCTO " + std::to_string(i)));
      prod.put("UNIDAD", Value(std::string("UND")));
      // Class and tax follow the same parity: odd i get class B and IVA 8, even i class A and IVA
      // 16.
      prod.put("CIVA", Value(std::string(classes[i % 2])));
      prod.put("IVA", Value(Number::fromInt(i % 2 ? 8 : 16)));
      // 1000 + i % 5000 cycles every 5,000 products, so prices repeat instead of growing with the
      // catalogue.
      prod.put("PRECIO_A", Value(Number::fromScaled(1000 + i % 5000, 2)));
      check(acum.appendBlank(), "existencias");
      inventory::StockRow row;
      // 1,000,000 units in slot 0 is far above what the benchmark takes out: at most 30 sales × 20
      // lines × 3 units, plus 30 × 20 × 2 bare units, if every line hit the same product.
      row.qacentra = Number::fromInt(1000000);
      row.vacentra = Number::fromInt(5000000);
      row.bod[0] = row.qacentra;
      row.settleBalances();
      row.cstPromd = Number::fromInt(5);
      acum.put("NO_PARTE", Value(code("P", i, 7)));
      // The key column is set on the area before StockRowFields writes the row's quantities and
      // values into the same record.
      check(inventory::StockRowFields(acum).write(acum, row), "existencias");
    }
    check(prod.commit(), "productos");
    check(acum.commit(), "existencias");
  }
  {
    tables::WorkArea& tr = bench::openTable(s, "Tran", "ORVTRINV", "ORVTRINX", true);
    const expr::Date day0 = *expr::Date::fromYmd(2025, 1, 1);
    for (long m = 0; m < transactions; ++m) {
      check(tr.appendBlank(), "transacción");
      tr.put("PROV_CLI", Value(std::string("00000000")));
      // rng() % products requires products to be at least 1.
      tr.put("NO_PARTE", Value(code("P", 1 + static_cast<long>(rng() % products), 7)));
      // Every third transaction (m = 0, 3, 6, …) is FE, the rest CC.
      tr.put("TIPO", Value(std::string(m % 3 ? "CC" : "FE")));
      tr.put("NUMERO", Value(code("", m, 8)));
      // Dates spread evenly over 365 days: with 10,000 transactions, m = 5,000 gives 5,000 × 365 /
      // 10,000 = 182.
      tr.put("FEC_TRA", Value(day0.plusDays(static_cast<int>(m * 365 / std::max(1L, transactions)))));
      tr.put("CANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 20))));
      tr.put("COSTO_TOT", Value(Number::fromScaled(500 + static_cast<int>(rng() % 1000), 2)));
      tr.put("FEC_SYS", Value(std::string("20250101")));
      tr.put("HOR_SYS", Value(std::string("08:00:00")));
    }
    check(tr.commit(), "transacciones");
  }
  {
    tables::WorkArea& cli = bench::openTable(s, "Clie", "ORVCLNT", "ORVCLNTX", true);
    check(cli.appendBlank(), "cajero");
    cli.put("DPTO", Value(std::string("CAJA")));
    // CAJ01 is the code postSales and scans put in MCODIGO before cashierLeft.
    cli.put("CODIGO", Value(std::string("CAJ01")));
    cli.put("EMPRESA", Value(std::string("CAJERO DE PRUEBA")));
    check(cli.commit(), "cajero");
  }
  {
    // Only filled when empty; its TC issuer row carries the same pair that pay passes for the card
    // payment.
    tables::WorkArea& issuers = bench::openTable(s, "Emis", "ORVEMISR", "ORVEMISX", false);
    check(issuers.goTop(), "emisores");
    if (issuers.eof()) {
      check(issuers.appendBlank(), "emisor");
      issuers.put("TIPO", Value(std::string("TC")));
      issuers.put("EMISOR", Value(std::string("VISA")));
      check(issuers.commit(), "emisor");
    }
  }
  // Leaves no area of this folder open before the next makeBooks or selectBooks.
  s.ws.closeAll();
}

// The sale's lines, scanned by barcode.
void ringUp(sales::PosSale& pos, datastore::Session& s, std::mt19937& rng, long products) {
  auto& vars = s.rt.vars();
  // beginNew runs once for all kLines lines; each pass then sets MNO_PARTE to a random barcode,
  // resolves it with productLeft, sets MCANTIDAD to 1..3 and saves, and any refusal ends the
  // program through fail.
  pos.entry().beginNew();
  for (int l = 0; l < kLines; ++l) {
    vars.set("MNO_PARTE", Value(barcode(1 + static_cast<long>(rng() % products))));
    if (!pos.productLeft()) fail("producto");
    vars.set("MCANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 3))));
    if (!pos.entry().save().saved) fail("línea");
  }
}

void pay(sales::PosSale& pos, datastore::Session& s) {
  // Read once, before either payment, so the cash amount is the whole total; card 10 plus cash
  // equal to the total overpays by 10.
  const Number total = s.rt.vars().get("NSUMFAC").number();
  if (!pos.ACTBUFFFRPG("TC", "VISA", "4111", Number::fromInt(10))) fail("tarjeta");
  if (!pos.ACTBUFFFRPG("EF", "", "", total)) fail("efectivo");
}

// The same writes as a sale, bare: no journal, no locks, every table committed.
class BareWrites {
 public:
  // Opens its own areas, under B-prefixed aliases, on the same tables the posting writes. fields_
  // is declared after acum_, so acum_ is already open here, and the comma operator sets the
  // AcNoParte order before StockRowFields is built, which the seeks in sale() rely on.
  BareWrites(datastore::Session& s, long products)
      : s_(s),
        products_(products),
        vts_(bench::openTable(s, "BVts", "ORVTRVTS", "ORVTRVTX", false)),
        tr_(bench::openTable(s, "BTrn", "ORVTRINV", "ORVTRINX", false)),
        acum_(bench::openTable(s, "BAcu", "ORVACINV", "ORVACIX1", false)),
        pg_(bench::openTable(s, "BPgo", "ORVFRMPG", "ORVFRMPX", false)),
        seq_(bench::openTable(s, "BSeq", "ORVNUDOC", "ORVNUDOX", false)),
        fields_((check(acum_.setOrder("AcNoParte"), "orden"), acum_)) {}
  // Closes by area number only the five areas this object opened.
  ~BareWrites() {
    for (tables::WorkArea* a : {&vts_, &tr_, &acum_, &pg_, &seq_}) s_.ws.close(a->number());
  }
  // Times one bare sale numbered 90000000 + i, from the sequence write through the last commit.
  // Products come from rng_ seeded 5, so they differ from those of the posted sale just before.
  double sale(int i) {
    const std::string numero = code("", 90000000 + i, 8);
    const auto t = Clock::now();
    // Rewrites NUM_INI on the first sequence row, the counterpart of taking the FP number, without
    // any lock.
    check(seq_.goTop(), "consecutivo");
    check(seq_.put("NUM_INI", Value(numero)), "consecutivo");
    check(vts_.appendBlank(), "cabecera");
    vts_.put("NUMERO", Value(numero));
    vts_.put("TIPO", Value(std::string("FE")));
    vts_.put("CLIENTE", Value(std::string("CAJ01")));
    vts_.put("ORIGEN", Value(std::string("POS")));
    // A fixed total: the bare header does not sum its lines.
    vts_.put("TOTAL_VTA", Value(Number::fromInt(1000)));
    for (int l = 0; l < kLines; ++l) {
      const std::string p = code("P", 1 + static_cast<long>(rng_() % products_), 7);
      // Seek by productKey on the AcNoParte order; every P code up to products has a stock row, so
      // a miss ends the program.
      auto hit = acum_.seek(Value(inventory::productKey(p)));
      if (!hit || !*hit) fail("fila de existencias");
      inventory::StockRow row = fields_.read(acum_);
      inventory::StockMove mv;
      mv.tipo = "FE";
      mv.numero = numero;
      mv.bod = "1";
      mv.cantidad = Number::fromInt(2);
      // Two units costed at the row's average, posted into the row before it is written back, so
      // QEXIST and VEXIST below record the balance after this line.
      mv.costoTot = inventory::costAtAverage(row, mv.cantidad);
      inventory::post(row, mv);
      check(fields_.write(acum_, row), "existencias");
      check(tr_.appendBlank(), "transacción");
      tr_.put("NO_PARTE", Value(p));
      tr_.put("TIPO", Value(std::string("FE")));
      tr_.put("NUMERO", Value(numero));
      tr_.put("CANTIDAD", Value(mv.cantidad));
      tr_.put("COSTO_TOT", Value(mv.costoTot));
      tr_.put("QEXIST", Value(row.qsaldo));
      tr_.put("VEXIST", Value(row.vsaldo));
    }
    // Three payment rows, as in a card-and-cash sale with change, each a flat 10 and no issuer.
    for (const char* medium : {"TC", "EF", "EF"}) {
      check(pg_.appendBlank(), "pago");
      pg_.put("TIPO", Value(std::string("FE")));
      pg_.put("NUMERO", Value(numero));
      pg_.put("TIPO_DOC", Value(std::string(medium)));
      pg_.put("VALOR_PAGO", Value(Number::fromInt(10)));
      pg_.put("CAJERO", Value(std::string("CAJ01")));
    }
    // Every area is committed inside the timed span.
    for (tables::WorkArea* a : {&seq_, &vts_, &tr_, &acum_, &pg_}) check(a->commit(), "commit");
    return seconds(t);
  }

 private:
  datastore::Session& s_;
  long products_;
  tables::WorkArea &vts_, &tr_, &acum_, &pg_, &seq_;
  const inventory::StockRowFields fields_;
  std::mt19937 rng_{5};
};

// Median seconds for one company: the posted sale and the bare writes.
struct PostingTimes {
  double posting = 0, bare = 0;
};

// Opens one PosSale on the selected books, sets and resolves cashier CAJ01, then for each of
// kSales sales rings up, pays and times only GRABAVTAPOS. The bare sale runs right after each
// posting, so both write to books of nearly the same size.
PostingTimes postSales(datastore::Session& s, long products) {
  auto pos = sales::PosSale::open(s, false);
  if (!pos) fail("punto de venta");
  s.rt.vars().set("MCODIGO", Value(std::string("CAJ01")));
  if (!pos->cashierLeft()) fail("cajero");
  BareWrites bare(s, products);
  std::mt19937 rng(3);
  std::vector<double> posting, bareTimes;
  for (int i = 0; i < kSales; ++i) {
    ringUp(*pos, s, rng, products);
    pay(*pos, s);
    // The clock starts after ringUp and pay, so only the posting is measured.
    const auto t = Clock::now();
    const sales::PosOutcome r = pos->GRABAVTAPOS(false);
    posting.push_back(seconds(t));
    // Checked after the sample is taken, keeping the check out of the time.
    if (!r.posted) fail("GRABAVTAPOS");
    // Clears the sale before the bare writes and the next ringUp, outside both timings.
    pos->INICIVTAPOS();
    bareTimes.push_back(bare.sale(i));
  }
  return {median(posting), median(bareTimes)};
}

struct ScanTimes {
  double lookup = 0, bareSeek = 0, line = 0, bareLine = 0;
};

// Runs kScans random barcodes on the selected books and times each four ways: the counter's
// lookup, a bare seek, a whole line entry and a bare line. The sale is restarted every kLines
// scans so the line timings are taken on sales of 1 to 20 lines.
ScanTimes scans(datastore::Session& s, long products) {
  auto pos = sales::PosSale::open(s, false);
  if (!pos) fail("punto de venta");
  auto& vars = s.rt.vars();
  vars.set("MCODIGO", Value(std::string("CAJ01")));
  if (!pos->cashierLeft()) fail("cajero");
  // A separate product area ordered by CodBarras, so the bare seek goes straight to the barcode
  // tag.
  tables::WorkArea& bareProducts = bench::openTable(s, "BPro", "ORVPROD", "ORVPRODX", false);
  check(bareProducts.setOrder("CodBarras"), "orden");
  std::mt19937 rng(11);
  std::vector<double> lookup, seek, line, bareLine;
  for (int n = 0; n < kScans; ++n) {
    const std::string scanned = barcode(1 + static_cast<long>(rng() % products));
    // 1. the counter's lookup vs a bare seek of the barcode tag
    auto t = Clock::now();
    vars.set("MNO_PARTE", Value(scanned));
    if (!pos->productLeft()) fail("producto");
    lookup.push_back(seconds(t));
    t = Clock::now();
    auto hit = bareProducts.seek(Value(scanned));
    if (!hit || !*hit) fail("código de barras");
    // volatile keeps the PRECIO_A read from being dropped, so the bare seek also pays for reading
    // a field.
    volatile auto price = bareProducts.get("PRECIO_A")->number().sign();
    (void)price;
    seek.push_back(seconds(t));
    // 2. the whole line on a sale of up to 20 lines vs seek + one append
    if (n % kLines == 0) {
      pos->INICIVTAPOS();
      pos->buffer().reset();
      pos->entry().headerCompleted();
      pos->entry().beginNew();
    }
    t = Clock::now();
    vars.set("MNO_PARTE", Value(scanned));
    if (!pos->productLeft()) fail("producto");
    vars.set("MCANTIDAD", Value(Number::fromInt(1)));
    if (!pos->entry().save().saved) fail("línea");
    line.push_back(seconds(t));
    t = Clock::now();
    // The bare line writes into the sale's own buffer area: one append, two fields, then the
    // appended record is deleted again.
    tables::WorkArea& scratch = pos->buffer().area();
    hit = bareProducts.seek(Value(scanned));
    if (!hit || !*hit) fail("código de barras");
    check(scratch.appendBlank(), "línea");
    scratch.put("NO_PARTE", Value(bareProducts.get("NO_PARTE")->text()));
    scratch.put("PRECI_UNI", Value(bareProducts.get("PRECIO_A")->number()));
    check(scratch.deleteRecord(), "línea");
    bareLine.push_back(seconds(t));
  }
  // Only the extra product area is closed here.
  s.ws.close(bareProducts.number());
  return {median(lookup), median(seek), median(line), median(bareLine)};
}

}  // namespace

// Sizes come from argv through atol, which gives 0 for non-numeric text. Both companies are built
// and posted in turn, small first, then scans run on the large one.
int main(int argc, char** argv) {
  const long largeTransactions = argc > 1 ? std::atol(argv[1]) : 100000;
  const long products = argc > 2 ? std::atol(argv[2]) : 100000;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "orv-pos-bench";
  setName("pos_bench");
  Program program(dir);
  datastore::Session& s = program.s;
  numbering::PosSettings settings;
  settings.printer = "archivo:recibos.txt";
  // Sale printing is off, so a receipt is not part of the posting's time; the printer setting
  // names a file target.
  settings.printSales = false;
  numbering::applyPosSettings(program.rt, settings);

  struct Size {
    const char* folder;
    long transactions;
    PostingTimes times;
  } sizes[] = {{"EMP00001", 10000, {}}, {"EMP00002", largeTransactions, {}}};
  for (Size& z : sizes) {
    const auto t = Clock::now();
    // Build time is printed but enters no ratio.
    makeBooks(s, z.folder, products, z.transactions);
    std::printf("%s: %ld productos, %ld transacciones (%.1f s para crearlos)\n", z.folder, products, z.transactions,
                seconds(t));
    selectBooks(s, z.folder);
    z.times = postSales(s, products);
    std::printf("  venta POS de %d líneas: GRABAVTAPOS %.4f s, escrituras sin diario %.4f s, razón %.2f\n", kLines,
                z.times.posting, z.times.bare, z.times.bare > 0 ? z.times.posting / z.times.bare : 0);
  }
  // A ratio near 1 means the posting does not grow with the books; at default sizes the large
  // company has 10 times the transactions.
  std::printf("GRABAVTAPOS en libros grandes / pequeños: %.2f (sin diario: %.2f)\n",
              sizes[1].times.posting / sizes[0].times.posting, sizes[1].times.bare / sizes[0].times.bare);

  // Scans run on the large books after both postings, so its stock rows already carry the 30
  // posted sales.
  selectBooks(s, sizes[1].folder);
  const ScanTimes sc = scans(s, products);
  std::printf("por artículo leído (%ld productos): búsqueda por código de barras %.3f ms vs búsqueda sola en el "
              "índice %.3f ms, razón %.2f\n",
              products, sc.lookup * 1000, sc.bareSeek * 1000, sc.bareSeek > 0 ? sc.lookup / sc.bareSeek : 0);
  std::printf(
      "por artículo leído: línea completa (búsqueda, precio, grabación, totales de hasta %d líneas) %.3f ms vs "
      "búsqueda y una línea agregada %.3f ms, razón %.2f\n",
      kLines, sc.line * 1000, sc.bareLine * 1000, sc.bareLine > 0 ? sc.line / sc.bareLine : 0);
  return 0;
}
