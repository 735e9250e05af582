// The purchase invoice on large books. Two companies are made, a small one
// (10,000 inventory transactions and 2,000 payable movements) and a large
// one (default 100,000 and 20,000; the target sizes are 1,000,000 and
// 200,000: "purchasing_bench 1000000 200000"), each with 2,000 products
// (every one with a price row of supplier 1) and 200 suppliers, supplier 1
// holding 1 % of the movements. On each:
//   1. GRABACMP of a 50-line credit purchase (50 stock rows locked and
//      moved, 50 transactions, 50 supplier price rows rewritten under the
//      stock rows' locks, the header, the payable and the balance, through
//      the posting journal): median of 30 purchases   vs the same writes
//      done bare in this process, one after each purchase (the header, 50
//      transactions and the movement appended with all their tags, 50 stock
//      rows and 50 price rows rewritten, the balance rewritten, every table
//      committed; no journal, no locks)
//   2. the posting's time on the large books against the small ones: it
//      must not grow with the books (no scans).
// Usage: purchasing_bench [large transactions] [large movements] [folder]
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
#include "purchasing/logic/purchase_invoice.h"
#include "purchasing/logic/supplier_prices.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
using namespace orv::bench;
namespace fs = std::filesystem;
using expr::Number;
using expr::Value;

namespace {

// Builds two company folders with the same 2,000 products, supplier price rows and 200 suppliers
// but different transaction and payable-movement counts, then times a purchase invoice's posting
// against hand-written versions of its writes. enterLines drives a PurchaseInvoice through number,
// supplier, discount and 50 GRABAITEM lines; postPurchases times GRABACMP and then one
// BareWrites::purchase per round. Medians per company are printed with their ratio, then the
// large/small ratio. main registers the accounts and purchasing rebuilds on the session before any
// books are built.
constexpr int kProducts = 2000;
// Supplier codes S1..S200; purchases are only made from S1, which gets movements / 100 of the
// payable movements.
constexpr int kSuppliers = 200;
// enterLines draws 50 distinct products out of kProducts, so kLines must not exceed kProducts or
// its picking loop never ends.
constexpr int kLines = 50;
constexpr int kPurchases = 30;

// One company folder with its sequences, products, supplier prices, suppliers and books.
void makeBooks(datastore::Session& s, const std::string& folder, long transactions, long movements) {
  startBooks(s, folder);
  // Fixed seed: the same arguments rebuild the same books.
  std::mt19937 rng(7);
  {
    tables::WorkArea& prod = openExclusive(s, "Prod", "ORVPROD", "ORVPRODX");
    tables::WorkArea& acum = openExclusive(s, "Acum", "ORVACINV", "ORVACIX1");
    tables::WorkArea& prices = openExclusive(s, "PrPv", "ORVPRPRV", "ORVPRPVX");
    const char* classes[] = {"A", "B"};
    // Each product i gets a stock row and an S1 price row with cost 5 and number OLD, so every
    // line of a purchase from S1 finds a price row to rewrite.
    for (int i = 1; i <= kProducts; ++i) {
      check(prod.appendBlank(), "producto");
      prod.put("NO_PARTE", Value(code("P", i, 7)));
      prod.put("DESCRIP", Value("PRODUCTO " + std::to_string(i)));
      prod.put("UNIDAD", Value(std::string("UND")));
      prod.put("CIVA", Value(std::string(classes[i % 2])));
      prod.put("IVA", Value(Number::fromInt(i % 2 ? 8 : 16)));
      check(acum.appendBlank(), "existencias");
      inventory::StockRow row;
      // 1,000,000 units valued 5,000,000 in slot 0, with average and last purchase cost 5.
      row.qacentra = Number::fromInt(1000000);
      row.vacentra = Number::fromInt(5000000);
      row.bod[0] = row.qacentra;
      row.settleBalances();
      row.cstPromd = Number::fromInt(5);
      row.csUltCmp = Number::fromInt(5);
      acum.put("NO_PARTE", Value(code("P", i, 7)));
      check(inventory::StockRowFields(acum).write(acum, row), "existencias");
      check(prices.appendBlank(), "precio");
      prices.put("NO_PARTE", Value(code("P", i, 7)));
      prices.put("PROV_CLI", Value(code("S", 1, 7)));
      prices.put("EMPRESA", Value(std::string("PROVEEDOR 1")));
      prices.put("TIP", Value(std::string("CC")));
      prices.put("NUMERO", Value(std::string("OLD")));
      prices.put("COSTO_UNI", Value(Number::fromInt(5)));
    }
    check(prod.commit(), "productos");
    check(acum.commit(), "existencias");
    check(prices.commit(), "precios");
  }
  {
    tables::WorkArea& tr = openExclusive(s, "Tran", "ORVTRINV", "ORVTRINX");
    const expr::Date day0 = *expr::Date::fromYmd(2025, 1, 1);
    for (long m = 0; m < transactions; ++m) {
      check(tr.appendBlank(), "transacción");
      tr.put("PROV_CLI", Value(code("S", 1 + static_cast<int>(rng() % kSuppliers), 7)));
      tr.put("NO_PARTE", Value(code("P", 1 + static_cast<int>(rng() % kProducts), 7)));
      // Every third transaction (m = 0, 3, …) is FC, the rest CC; supplier and product are drawn
      // uniformly.
      tr.put("TIPO", Value(std::string(m % 3 ? "CC" : "FC")));
      tr.put("NUMERO", Value(number8(m)));
      // With 100,000 transactions, m = 50,000 gives 50,000 × 365 / 100,000 = 182.
      tr.put("FEC_TRA", Value(day0.plusDays(m * 365 / std::max(1L, transactions))));
      tr.put("CANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 20))));
      tr.put("COSTO_TOT", Value(Number::fromScaled(500 + static_cast<int>(rng() % 1000), 2)));
      tr.put("FEC_SYS", Value(std::string("20250101")));
      tr.put("HOR_SYS", Value(std::string("08:00:00")));
    }
    check(tr.commit(), "transacciones");
  }
  {
    tables::WorkArea& cli = openExclusive(s, "Prov", "ORVCLNT", "ORVCLNTX");
    tables::WorkArea& acc = openExclusive(s, "AcPa", "ORVACPAG", "ORVACPX1");
    tables::WorkArea& movi = openExclusive(s, "Movi", "ORVTRPAG", "ORVTRPX1");
    // S1's 1 %: with 20,000 movements, first = 200 and each of the other 199 suppliers gets
    // (20,000 − 200) / 199 = 99, so 19,901 in all, the integer division dropping the remainder.
    const long first = movements / 100;
    for (int c = 1; c <= kSuppliers; ++c) {
      const std::string cc = code("S", c, 7);
      check(cli.appendBlank(), "proveedor");
      cli.put("DPTO", Value(std::string("PROV")));
      cli.put("CODIGO", Value(cc));
      cli.put("EMPRESA", Value("PROVEEDOR " + std::to_string(c)));
      cli.put("DIAS", Value(Number::fromInt(30)));
      const long count = c == 1 ? first : (movements - first) / (kSuppliers - 1);
      Number balance;
      for (long k = 0; k < count; ++k) {
        const Number monto = Number::fromScaled(10000 + static_cast<int>(rng() % 90000), 2);
        // Running sum of this supplier's amounts, stored in each movement's SLD_ACUM, so the last
        // movement's value equals the CREDITO written below.
        balance = balance + monto;
        check(movi.appendBlank(), "movimiento");
        movi.put("CODIGO", Value(cc));
        movi.put("TIP", Value(std::string("CC")));
        movi.put("NUMERO", Value(number8(k + 1)));
        movi.put("EMISION", Value(*expr::Date::fromYmd(2025, 1, 1)));
        movi.put("MONTO", Value(monto));
        movi.put("SLD_ACUM", Value(balance));
      }
      check(acc.appendBlank(), "saldo");
      acc.put("CODIGO", Value(cc));
      acc.put("CREDITO", Value(balance));
      // SALDO is CREDITO negated.
      acc.put("SALDO", Value(balance.negate()));
    }
    check(cli.commit(), "proveedores");
    check(acc.commit(), "saldos");
    check(movi.commit(), "movimientos");
  }
  // Leaves no area of this folder open before selectBooks.
  s.ws.closeAll();
}

// The purchase's 50 lines into the buffer, as GRABAITEM saves them.
void enterLines(purchasing::PurchaseInvoice& inv, datastore::Session& s, std::mt19937& rng, int i) {
  // Resets the invoice, then sets number, issue date and supplier S1 through runtime variables and
  // resolves them with BUSCACLAVE, sets discount 10 through discountLeft and saves each line with
  // GRABAITEM(false); any refusal ends the program through fail.
  inv.INICICMP();
  auto& vars = s.rt.vars();
  // "B" plus number8(i) without its first character, so each of the 30 purchases has its own
  // number, and the bare ones use "X" with the same tail.
  vars.set("MNUMERO", Value("B" + number8(i).substr(1)));
  vars.set("MEMISION", Value(*expr::Date::fromYmd(2025, 6, 2)));
  vars.set("MCODIGO", Value(code("S", 1, 7)));
  if (!inv.BUSCACLAVE()) fail("proveedor");
  vars.set("MDESC1", Value(Number::fromInt(10)));
  inv.discountLeft();
  // A repeated draw is discarded, so a purchase touches 50 different stock and price rows.
  std::vector<int> picked;
  while (picked.size() < kLines) {
    const int p = 1 + static_cast<int>(rng() % kProducts);
    if (std::find(picked.begin(), picked.end(), p) == picked.end()) picked.push_back(p);
  }
  for (int p : picked) {
    vars.set("MNO_PARTE", Value(code("P", p, 7)));
    if (!inv.productLeft()) fail("producto");
    vars.set("MCANTIDAD", Value(Number::fromInt(1 + static_cast<int>(rng() % 5))));
    // Unit price 450 to 549 at scale 2.
    vars.set("MPRECI_UNI", Value(Number::fromScaled(450 + static_cast<int>(rng() % 100), 2)));
    if (!inv.GRABAITEM(false)) fail("línea");
  }
}

// The same writes bare: no journal, no locks, every table committed.
class BareWrites {
 public:
  // Opens six areas under B-prefixed aliases on the tables the posting writes. fields_ is declared
  // after acum_, and the comma operator sets the AcNoParte order before StockRowFields is built;
  // the body orders acc_ by order 1 and prices_ by ProvProd, the orders purchase() seeks on.
  explicit BareWrites(datastore::Session& s)
      : s_(s),
        cmp_(openShared(s, "BCmp", "ORVTRCMP", "ORVTRCMX")),
        tr_(openShared(s, "BTrn", "ORVTRINV", "ORVTRINX")),
        acum_(openShared(s, "BAcu", "ORVACINV", "ORVACIX1")),
        prices_(openShared(s, "BPrc", "ORVPRPRV", "ORVPRPVX")),
        movi_(openShared(s, "BMov", "ORVTRPAG", "ORVTRPX1")),
        acc_(openShared(s, "BAcc", "ORVACPAG", "ORVACPX1")),
        fields_((check(acum_.setOrder("AcNoParte"), "orden"), acum_)) {
    check(acc_.setOrder(1), "orden");
    check(prices_.setOrder("ProvProd"), "orden");
  }
  // Closes only the six areas this object opened.
  ~BareWrites() {
    for (tables::WorkArea* a : {&cmp_, &tr_, &acum_, &prices_, &movi_, &acc_}) s_.ws.close(a->number());
  }
  // One purchase's writes; the seconds they took.
  double purchase(int i) {
    // The X prefix keeps each bare number apart from the B number of the posted purchase with the
    // same i.
    const std::string numero = "X" + number8(i).substr(1);
    const std::string supplier = code("S", 1, 7);
    const auto t = Clock::now();
    check(cmp_.appendBlank(), "cabecera");
    cmp_.put("NUMERO", Value(numero));
    cmp_.put("TIPO", Value(std::string("CC")));
    cmp_.put("PROVEED", Value(supplier));
    cmp_.put("TOTAL_CMP", Value(Number::fromInt(1000)));
    for (int l = 0; l < kLines; ++l) {
      // Drawn from rng_ seeded 5, with no check for repeats, unlike enterLines' distinct picks.
      const std::string p = code("P", 1 + static_cast<int>(rng_() % kProducts), 7);
      auto hit = acum_.seek(Value(inventory::productKey(p)));
      if (!hit || !*hit) fail("fila de existencias");
      inventory::StockRow row = fields_.read(acum_);
      inventory::StockMove mv;
      mv.tipo = "CC";
      mv.numero = numero;
      mv.bod = "1";
      mv.cantidad = Number::fromInt(2);
      // A fixed cost of 900 at scale 2 for 2 units, posted into the row before it is written back,
      // so QEXIST and VEXIST carry the balance after this line.
      mv.costoTot = Number::fromScaled(900, 2);
      inventory::post(row, mv);
      check(fields_.write(acum_, row), "existencias");
      check(tr_.appendBlank(), "transacción");
      tr_.put("PROV_CLI", Value(supplier));
      tr_.put("NO_PARTE", Value(p));
      tr_.put("TIPO", Value(std::string("CC")));
      tr_.put("NUMERO", Value(numero));
      tr_.put("CANTIDAD", Value(mv.cantidad));
      tr_.put("COSTO_TOT", Value(mv.costoTot));
      tr_.put("QEXIST", Value(row.qsaldo));
      tr_.put("VEXIST", Value(row.vsaldo));
      // S1's price row for p, sought by supplierPriceKey on ProvProd; makeBooks gave every product
      // one, so a miss ends the program. Its number and cost are then rewritten in place.
      auto price = prices_.seek(Value(purchasing::supplierPriceKey(supplier, p)));
      if (!price || !*price) fail("precio del proveedor");
      prices_.put("NUMERO", Value(numero));
      prices_.put("COSTO_UNI", Value(Number::fromScaled(450, 2)));
    }
    // One payable movement per purchase for the fixed total of 1,000.
    check(movi_.appendBlank(), "movimiento");
    movi_.put("CODIGO", Value(supplier));
    movi_.put("TIP", Value(std::string("CC")));
    movi_.put("NUMERO", Value(numero));
    movi_.put("MONTO", Value(Number::fromInt(1000)));
    auto hit = acc_.seek(Value(supplier));
    if (!hit || !*hit) fail("saldo");
    // Adds 1,000 to the CREDITO read from the sought balance row.
    check(acc_.put("CREDITO", Value(acc_.get("CREDITO")->number() + Number::fromInt(1000))), "saldo");
    // Every area is committed inside the timed span.
    for (tables::WorkArea* a : {&cmp_, &tr_, &acum_, &prices_, &movi_, &acc_}) check(a->commit(), "commit");
    return seconds(t);
  }

 private:
  datastore::Session& s_;
  tables::WorkArea &cmp_, &tr_, &acum_, &prices_, &movi_, &acc_;
  const inventory::StockRowFields fields_;
  std::mt19937 rng_{5};
};

struct PostingTimes {
  double posting = 0;  // median GRABACMP
  double bare = 0;     // median of the same writes bare
};

// One PurchaseInvoice on the selected books; each round enters 50 lines using rng seeded 3, times
// only GRABACMP, checks the outcome after the sample, then runs one bare purchase on books of
// nearly the same size.
PostingTimes postPurchases(datastore::Session& s) {
  auto inv = purchasing::PurchaseInvoice::open(s, false);
  if (!inv) fail("factura de compra");
  BareWrites bare(s);
  std::mt19937 rng(3);
  std::vector<double> posting, bareTimes;
  for (int i = 0; i < kPurchases; ++i) {
    enterLines(*inv, s, rng, i);
    // The clock starts after enterLines, so only the posting is measured.
    const auto t = Clock::now();
    const purchasing::PurchaseOutcome r = inv->GRABACMP();
    posting.push_back(seconds(t));
    if (!r.posted) fail("GRABACMP");
    bareTimes.push_back(bare.purchase(i));
  }
  return {median(posting), median(bareTimes)};
}

}  // namespace

int main(int argc, char** argv) {
  const long largeTransactions = argc > 1 ? std::atol(argv[1]) : 100000;
  const long largeMovements = argc > 2 ? std::atol(argv[2]) : 20000;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "orv-purchasing-bench";
  setName("purchasing_bench");
  Program program(dir);
  datastore::Session& s = program.s;
  // Registered once on the session, before any books are built or posted.
  accounts::registerAccountRebuilds(s);
  purchasing::registerPurchaseRebuilds(s);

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
    const PostingTimes pt = postPurchases(s);
    z.posting = pt.posting;
    z.bare = pt.bare;
    std::printf("  compra de %d líneas: GRABACMP %.4f s, escrituras sin diario %.4f s, razón %.2f\n", kLines,
                z.posting, z.bare, z.bare > 0 ? z.posting / z.bare : 0);
  }
  // A ratio near 1 means GRABACMP does not grow with the books; default large sizes are 10 times
  // the small ones.
  std::printf("GRABACMP en libros grandes / pequeños: %.2f (sin diario: %.2f)\n", sizes[1].posting / sizes[0].posting,
              sizes[1].bare / sizes[0].bare);
  return 0;
}
