// The invoice query, the sales detail and the VAT books: the totals by kind
// and period, the period label and the date range rules; the detail's lines
// and totals; the VAT book's sums per class, rate and month over a month
// with credit and cash sales, a point-of-sale sale, an annulled number and
// purchases; the listing "12001", the book "12004" and the detail's invoice
// "13001" printed to PDF with the shipped layouts.
#include <gtest/gtest.h>

#include "datastore/logic/script_functions.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "numbering/logic/amount_words.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "sales/logic/invoice_detail.h"
#include "sales/logic/invoice_functions.h"
#include "sales/logic/invoice_query.h"
#include "sales/logic/sales_functions.h"
#include "sales/logic/vat_book.h"
#include "sales_fixture.h"
#include "shell/logic/date_helpers.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"
#include "test_books.h"

namespace orv::sales::testing {
namespace {

using expr::Value;
namespace fs = std::filesystem;

// Fixture for the invoice query, detail and VAT book tests. On top of SalesTest it installs the
// report library and script functions, and sets up headless report screens that write PDFs under
// pdfDir. It also creates two clients and three priced, stocked products: P1 class A 16 % at
// 100.00, P2 class B 8 % at 50.00, and P3 class A 16 % at 10.00.
class QueryTest : public SalesTest {
 protected:
  void SetUp() override {
    // Asserted first because the report screens and the printing tests below rely on the installed
    // layouts.
    auto installed = reports::installDefaultLibrary(*s);
    ASSERT_TRUE(installed) << installed.status().toString();
    tables::registerTableFunctions(rt, ws);
    datastore::registerDatastoreFunctions(*s);
    shell::registerDateHelperFunctions(rt);
    numbering::registerAmountInWordsFunctions(rt);
    pdfDir = dir() / "pdf";
    fs::create_directories(pdfDir);
    // The screens must exist before registerReportsFunctions receives them; printedText later
    // reads the previews they keep.
    screens = std::make_shared<reports::HeadlessReportScreens>(ui, pdfDir);
    reports::registerReportsFunctions(*s, screens);
    registerInvoiceFunctions(*s);
    rt.vars().set("G_EMPRESA", Value(std::string("COMERCIAL LOS ANDES LTDA")));
    rt.vars().set("MPREVW", Value(true));
    addClient("CLI001", "FERRETERIA EL TORNILLO", 30, "A");
    addClient("CLI002", "DEPOSITO LA ESQUINA", 15, "A");
    addPricedProduct("P1", "TORNILLO", "A", "16", "100.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "50.00");
    addPricedProduct("P3", "REGLA", "A", "16", "10.00");
    stockUp("P1", "100", "6000.00");
    stockUp("P2", "100", "2000.00");
    stockUp("P3", "100", "500.00");
  }
  // The query is released here, before the base destructor clears the session's held list.
  void TearDown() override { query.reset(); }

  // Posts one invoice as the screen would: fresh invoice, header, each (product, quantity) line,
  // then GRABAVTA(false). It expects the posting to succeed and returns the number the sequence
  // assigned.
  std::string post(const std::string& client, expr::Date date, bool credit,
                   const std::vector<std::pair<const char*, const char*>>& lines, const char* discount = "0") {
    openInvoice();
    header(client, date, credit, discount);
    for (const auto& [product, qty] : lines) line(product, qty);
    const PostOutcome r = invoice->GRABAVTA(false);
    EXPECT_TRUE(r.posted);
    return r.numero;
  }
  // An annulled number: a credit header for CLI001 with LANULA set and no lines, posted like any
  // invoice.
  std::string annul(expr::Date date) {
    openInvoice();
    header("CLI001", date, true);
    setVar("LANULA", Value(true));
    const PostOutcome r = invoice->GRABAVTA(false);
    EXPECT_TRUE(r.posted);
    return r.numero;
  }
  // Tags an already posted header as a point-of-sale sale by writing ORIGEN "POS" under a record
  // lock. The number must be given in its stored 8-digit form, because it is sought by the NumTipo
  // order.
  void markPointOfSale(const std::string& number) {
    inventory::OpenedTable h(*s, "ORVTRVTS", "ORVTRVTX", "PoVt", true);
    h.setOrder("NumTipo");
    auto hit = h.area().seek(Value(number));
    ASSERT_TRUE(hit && *hit);
    ASSERT_TRUE(h.area().lockRecord(h.area().recno()));
    h.area().put("ORIGEN", Value(std::string("POS")));
    h.area().unlockRecord(h.area().recno());
    h.area().commit();
  }
  // A purchase header as the purchase posting writes it (class A 16 %, discounts 10 and 5).
  void purchase(const std::string& number, const std::string& supplier, expr::Date date, const char* ibaseA,
                const char* tivaA, const char* base, const char* vat, const char* total) {
    inventory::OpenedTable h(*s, "ORVTRCMP", "ORVTRCMX", "WrCm", true);
    ASSERT_TRUE(h.isOpen());
    tables::WorkArea& a = h.area();
    ASSERT_TRUE(a.appendBlank());
    a.put("NUMERO", Value(number));
    a.put("TIPO", Value(std::string("CC")));
    a.put("PROVEED", Value(supplier));
    a.put("EMISION", Value(date));
    a.put("VENCE", Value(date));
    a.put("DESC1", Value(N("10")));
    a.put("DESC2", Value(N("5")));
    a.put("IBASE_A", Value(N(ibaseA)));
    a.put("TIVA_A", Value(N(tivaA)));
    a.put("BASE", Value(N(base)));
    a.put("IVA", Value(N(vat)));
    a.put("TOTAL_CMP", Value(N(total)));
    a.unlockAll();
    a.commit();
  }
  // Joins the texts of every page of the last preview, one per line; this is empty when nothing
  // was previewed.
  std::string printedText() const {
    std::string out;
    if (screens->previews().empty()) return out;
    for (const reports::Page& p : screens->previews().back()->pages)
      for (const std::string& t : reports::pageTexts(p)) out += t + "\n";
    return out;
  }
  // A substring check for each wanted text. When nothing printed, the UI log is dumped to show
  // why.
  void expectTexts(const std::vector<std::string>& wanted) {
    const std::string text = printedText();
    std::string log;
    for (const auto& l : ui.log()) log += l + "\n";
    if (text.empty()) ADD_FAILURE() << "nada impreso; mensajes:\n" << log;
    for (const std::string& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  }
  // The month used by most tests: sales of March, one of April.
  void postMonth() {
    // Worked totals: P1 3 × 100 = 300 and P2 4 × 50 = 200, less 10 % gives 270 + 180. VAT is 43.20
    // + 14.40, so the total is 507.60.
    post("CLI001", D(2024, 3, 5), true, {{"P1", "3"}, {"P2", "4"}}, "10");  // 1: FC 507.60
    post("CLI002", D(2024, 3, 10), false, {{"P1", "1"}});                    // 2: FE 116.00
    post("CLI001", D(2024, 4, 2), true, {{"P2", "2"}});                       // 3: FC 108.00
    annul(D(2024, 3, 12));                                                     // 4: AN
    // P2 1 × 50 = 50, plus 8 % VAT of 4.00, gives 54.00.
    post("CLI002", D(2024, 3, 20), false, {{"P2", "1"}});                     // 5: FE 54.00 (POS)
    markPointOfSale("00000005");
    // The screen's invoice is detached before it is released, so nothing is left pointing at it.
    setScreenInvoice(*s, nullptr);
    invoice.reset();
  }

  std::unique_ptr<InvoiceQuery> query;
  fs::path pdfDir;
  std::shared_ptr<reports::HeadlessReportScreens> screens;
};

// Kind 1 is every header, kind 2 the credit (FC) ones and kind 3 the cash (FE) ones. Empty dates
// leave the range open. For example, all five give 507.60 + 116 + 108 + 0 + 54 = 785.60. March
// alone drops invoice 3 and gives 677.60. Cash from the 15th keeps only invoice 5.
TEST_F(QueryTest, TotalsByKindAndPeriod) {
  postMonth();
  query = InvoiceQuery::open(*s, "CLIE", true);
  ASSERT_TRUE(query);
  // Spans the months of the earliest and the latest emission: March to April.
  EXPECT_EQ(query->periodLabel(), "[Marzo/2024 a Abril/2024]");
  struct Case {
    int kind;
    expr::Date first, last;
    long count;
    const char* total;
    const char* numbers;
  } cases[] = {
      {1, {}, {}, 5, "785.60", "00000001 00000002 00000003 00000004 00000005 "},
      {2, {}, {}, 2, "615.60", "00000001 00000003 "},
      {3, {}, {}, 2, "170.00", "00000002 00000005 "},
      {1, D(2024, 3, 1), D(2024, 3, 31), 4, "677.60", "00000001 00000002 00000004 00000005 "},
      {2, D(2024, 3, 1), D(2024, 3, 31), 1, "507.60", "00000001 "},
      {3, D(2024, 3, 15), D(2024, 3, 31), 1, "54.00", "00000005 "},
      {1, D(2024, 5, 1), D(2024, 5, 31), 0, "0.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.first.dtoc());
    // The range is taken from these variables each time totals() runs.
    rt.vars().set("DFECINI", Value(c.first));
    rt.vars().set("DFECFIN", Value(c.last));
    query->setKind(c.kind);
    const QueryTotals t = query->totals();
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(t.total, N(c.total));
    // totals() also publishes its sum and count as NTOTFACS and NRECS.
    EXPECT_EQ(num("NTOTFACS"), N(c.total));
    EXPECT_EQ(num("NRECS"), expr::Number::fromInt(c.count));
    std::string numbers;
    // The headers area holds just the selection of the last totals(), walked in number order.
    tables::WorkArea* h = query->headers();
    for (tables::Status st = h->goTop(); st && !h->eof(); st = h->skip(1))
      numbers += datastore::trimRight(h->get("NUMERO")->text()) + " ";
    EXPECT_EQ(numbers, c.numbers);
  }
  // Checked after the last case, the empty May range.
  EXPECT_EQ(num("NBASE") + num("NIVAS"), num("NTOTFACS"));
}

TEST_F(QueryTest, DateRangeRules) {
  postMonth();
  query = InvoiceQuery::open(*s, "CLIE", true);
  // Only the first date: that single day.
  query->setRange(D(2024, 3, 10), {});
  EXPECT_EQ(rt.vars().get("DFECFIN").date(), D(2024, 3, 10));
  EXPECT_EQ(query->periodLabel(), "[Marzo/2024 a Marzo/2024]");
  EXPECT_EQ(query->HACEFILTRO().count, 1);
  // None: today.
  query->setRange({}, {});
  EXPECT_EQ(rt.vars().get("DFECINI").date(), expr::Date::today());
  EXPECT_EQ(rt.vars().get("DFECFIN").date(), expr::Date::today());
  // The party line; an empty table.
  query->setRange(D(2024, 3, 1), D(2024, 3, 31));
  query->HACEFILTRO();
  // After filtering March, the party line shows the first selected header's client code and name.
  EXPECT_EQ(query->partyLine(), "CLI001 - FERRETERIA EL TORNILLO");
  query.reset();
  // The purchases table is still empty here, so the label reads "[Sin movimiento]".
  auto purchases = InvoiceQuery::open(*s, "PROV", true);
  ASSERT_TRUE(purchases);
  EXPECT_EQ(purchases->periodLabel(), "[Sin movimiento]");
  EXPECT_EQ(purchases->totals().count, 0);
  // From a script.
  purchases.reset();
  rt.vars().set("CELSCOPE", Value(std::string("1")));
  rt.vars().set("DFECINI", Value(D(2024, 4, 1)));
  rt.vars().set("DFECFIN", Value(D(2024, 4, 30)));
  // SUMDATFACS returns the count for the scope and range in the variables: April holds only
  // invoice 3, credit 108.00.
  EXPECT_EQ(rt.call("SUMDATFACS", {Value(std::string("CLIE"))}).number(), expr::Number::fromInt(1));
  EXPECT_EQ(num("NTOTFACS"), N("108.00"));
}

TEST_F(QueryTest, DetailAndItsPrint) {
  // A 10 % header discount and one line of 3 units at 10.00: gross 30.00, discount 3.00, net 27.00.
  const std::string n = post("CLI001", D(2024, 3, 15), true, {{"P3", "3"}}, "10");
  setScreenInvoice(*s, nullptr);
  invoice.reset();
  query = InvoiceQuery::open(*s, "CLIE", true);
  tables::WorkArea* h = query->headers();
  h->goTop();
  // The detail is opened from the header's record number, taken here from the first header of the
  // query.
  auto d = SalesDetail::open(*s, h->recno());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title(), "Factura de Venta  FC00000001");
  EXPECT_EQ(d->termLabel(), kCreditLabel);
  EXPECT_EQ(d->totals().gross, N("30.00"));
  EXPECT_EQ(d->totals().discount, N("3.00"));
  EXPECT_EQ(d->totals().net, N("27.00"));
  EXPECT_EQ(d->totals().vat, N("4.32"));
  EXPECT_EQ(d->totals().total, N("31.32"));
  const auto lines = d->buffer().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].preciUni, N("10.00"));
  EXPECT_TRUE(d->print());
  expectTexts({"FACTURA DE VENTA", "No. 00000001", "FERRETERIA EL TORNILLO  (CLI001)", "REGLA", "30.00", "27.00",
               "31.32"});
  d.reset();
  // Destroying the detail removes the variables it created.
  EXPECT_EQ(rt.vars().find("NTOTFAC"), nullptr);  // released on leaving
}

TEST_F(QueryTest, ListingPrintsTheSelection) {
  postMonth();
  query = InvoiceQuery::open(*s, "CLIE", true);
  rt.vars().set("DFECINI", Value(D(2024, 3, 1)));
  rt.vars().set("DFECFIN", Value(D(2024, 3, 31)));
  query->setKind(2);
  // Layout "12001" prints the current selection: credit invoices of March, which is only invoice
  // 1.
  ASSERT_TRUE(rt.call("CENTROIMPR", {Value(std::string("12001"))}).logical());
  expectTexts({"Facturas de Venta emitidas", "Crédito", "00000001", "FERRETERIA EL TORNILLO", "507.60",
               "Facturas: 1   Totales"});
  // Invoice 3 is credit too, but it falls in April, so it stays out.
  EXPECT_EQ(printedText().find("00000003"), std::string::npos);
}

TEST_F(QueryTest, VatBooksSumPerClassRateAndMonth) {
  postMonth();
  // Purchases of March: 100.00 of class A less 10 % and 5 % (85.50 + 13.68), and one of April.
  purchase("A-1", "PRV001", D(2024, 3, 8), "100.00", "16.00", "85.50", "13.68", "99.18");
  purchase("A-2", "PRV001", D(2024, 4, 8), "200.00", "32.00", "171.00", "27.36", "198.36");
  // The default period is the whole month of the given date.
  VatBookParams p = defaultVatBookParams(D(2024, 3, 15));
  EXPECT_EQ(p.first, D(2024, 3, 1));
  EXPECT_EQ(p.last, D(2024, 3, 31));
  const VatBook sales = buildVatBook(*s, "VTS", p);
  // The annulled number is a row of the book but not a document, so it gives 4 rows and 3
  // documents.
  ASSERT_EQ(sales.rows.size(), 4u);  // 1, 2, 4 (annulled), 5 (point of sale)
  EXPECT_EQ(sales.annulled, 1);
  EXPECT_EQ(sales.total.documents, 3);
  // Invoice 1: A 300 and B 200 less 10 % (270 + 43.20, 180 + 14.40); 2: A 100 + 16; 5: B 50 + 4.
  EXPECT_EQ(sales.classes[0].base, N("370.00"));
  EXPECT_EQ(sales.classes[0].vat, N("59.20"));
  EXPECT_EQ(sales.classes[1].base, N("230.00"));
  EXPECT_EQ(sales.classes[1].vat, N("18.40"));
  EXPECT_EQ(sales.total.base, N("600.00"));
  EXPECT_EQ(sales.total.vat, N("77.60"));
  // Rates are keyed by their text with two decimals.
  EXPECT_EQ(sales.rates.at("16.00").vat, N("59.20"));
  EXPECT_EQ(sales.rates.at("8.00").base, N("230.00"));
  ASSERT_EQ(sales.months.size(), 1u);
  EXPECT_EQ(sales.months[0].first, "Marzo/2024");
  // Per document, the classes add up to its base and VAT.
  for (const VatBookRow& r : sales.rows) {
    expr::Number b, v;
    for (int k = 0; k < 4; ++k) {
      b = b + r.classBase[k];
      v = v + r.classVat[k];
    }
    EXPECT_EQ(b, r.tipo == "AN" ? expr::Number() : r.base) << r.numero;
    EXPECT_EQ(v, r.tipo == "AN" ? expr::Number() : r.vat) << r.numero;
  }
  VatBookParams year = p;
  // The period runs from 1 March to 30 April, so both purchases are included: base 85.50 + 171.00
  // = 256.50 and VAT 13.68 + 27.36 = 41.04.
  year.last = D(2024, 4, 30);
  const VatBook buys = buildVatBook(*s, "CMP", year);
  ASSERT_EQ(buys.rows.size(), 2u);
  EXPECT_EQ(buys.classes[0].base, N("256.50"));
  EXPECT_EQ(buys.classes[0].vat, N("41.04"));
  ASSERT_EQ(buys.months.size(), 2u);
  EXPECT_EQ(buys.months[1].first, "Abril/2024");
  EXPECT_EQ(buys.months[1].second.total, N("198.36"));
  // Ranges of numbers and codes.
  VatBookParams some = p;
  // A party range of CLI002 alone keeps invoices 2 and 5.
  some.firstParty = some.lastParty = "CLI002";
  EXPECT_EQ(buildVatBook(*s, "VTS", some).total.documents, 2);
  some = p;
  // With order 2 and numbers 00000002 to 00000004 inside March, the rows are 2 and 4. Invoice 3 is
  // April's.
  some.order = 2;
  some.firstNumber = "00000002";
  some.lastNumber = "00000004";
  const VatBook few = buildVatBook(*s, "VTS", some);
  ASSERT_EQ(few.rows.size(), 2u);
  EXPECT_EQ(datastore::trimRight(few.rows[0].numero), "00000002");

  // The printed book.
  ASSERT_TRUE(printVatBook(*s, "VTS", p));
  expectTexts({"Libro de IVA en Ventas", "Del 01-03-2024 al 31-03-2024", "FERRETERIA EL TORNILLO", "(ANULADA)", "(POS)",
               "Clase A", "370.00", "59.20", "Clase B", "230.00", "18.40", "Marzo/2024", "600.00", "77.60"});
  // Printing leaves no MLIBRIVA behind, but AVARIMPPYG remains as a 10-element array.
  EXPECT_FALSE(rt.vars().exists("MLIBRIVA"));
  EXPECT_EQ(rt.vars().get("AVARIMPPYG").array()->size(), 10u);
  ASSERT_TRUE(printVatBook(*s, "CMP", year));
  expectTexts({"Libro de IVA en Compras", "PRV001", "256.50", "41.04", "Abril/2024"});
}


// A workstation's Ui that keeps every figure its progress meters were given.
struct MeterUi : ui::ScriptedUi {
  // Records every total and value that the work passes to the meter in its owning MeterUi.
  struct Meter : ui::Progress {
    explicit Meter(MeterUi& u) : ui(u) {}
    void setTotal(long total) override { ui.totals.push_back(total); }
    void setValue(long value) override { ui.values.push_back(value); }
    void setText(const std::string&) override {}
    MeterUi& ui;
  };
  void runWithProgress(const std::string& text, const std::string& title,
                       const std::function<void(ui::Progress&)>& work) override {
    // The base is run with an empty work only so the progress line is still logged. The records
    // are then cleared, so they hold only the latest run.
    ScriptedUi::runWithProgress(text, title, [](ui::Progress&) {});  // logged
    totals.clear();
    values.clear();
    Meter meter(*this);
    work(meter);
  }
  std::vector<long> totals, values;
};

// 400 purchase headers: every fourth one (i % 4 == 3) is "CE", giving 100, and the other 300 are
// "CC". The days cycle through 1 + i % 31.
TEST_F(QueryTest, TheWalkMovesItsMeterEvery150Headers) {
  // 400 purchase headers (300 "CC", 100 "CE") over January 2024.
  {
    inventory::OpenedTable h(*s, "ORVTRCMP", "ORVTRCMX", "WrCm", true);
    ASSERT_TRUE(h.isOpen());
    tables::WorkArea& a = h.area();
    for (int i = 0; i < 400; ++i) {
      ASSERT_TRUE(a.appendBlank());
      a.put("NUMERO", Value("C-" + std::to_string(i)));
      a.put("TIPO", Value(std::string(i % 4 == 3 ? "CE" : "CC")));
      a.put("PROVEED", Value(std::string("PRV001")));
      a.put("EMISION", Value(D(2024, 1, 1 + i % 31)));
      a.put("TOTAL_CMP", Value(N("10.00")));
    }
    a.unlockAll();
    a.commit();
  }
  // A second workstation's runtime, workspace and session on the same installation, so its
  // progress goes to MeterUi.
  expr::Runtime rt2;
  tables::Workspace ws2(rt2);
  MeterUi meterUi;
  datastore::Session s2(rt2, ws2, meterUi, dir());
  accounts::testing::selectCompany(s2, "TERMINAL.009");
  auto q = InvoiceQuery::open(s2, "PROV", true);
  ASSERT_TRUE(q);
  // Opening the query already runs a progress walk.
  EXPECT_TRUE(meterUi.logContains("progress|Procesando datos|Procesando información. Por favor espere....."));
  // Everything: the table's records; a kind: its headers as the last walk
  // of everything counted them; a range: its days, walked in date order.
  struct Case {
    int kind, firstDay, lastDay;  // days of January; 0: no range
  } cases[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 1, 31}, {2, 11, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.firstDay));
    long count = 0, inRange = 0;
    for (int i = 0; i < 400; ++i) {
      const int day = 1 + i % 31;
      if (c.firstDay && (day < c.firstDay || day > c.lastDay)) continue;
      ++inRange;
      // With kind 2 this counts the CC headers, and with kind 3 the CE headers.
      if (c.kind == 1 || (c.kind == 2) == (i % 4 != 3)) ++count;
    }
    // With a range, the meter walks the headers inside the days but its total is the number of
    // days. Without one, both are the count. For example, kind 2 with no range walks 300 headers
    // of a total of 300. Days 11–20 walk 130 headers against a total of 10.
    const long walked = c.firstDay ? inRange : count;
    const long total = c.firstDay ? c.lastDay - c.firstDay + 1 : count;
    rt2.vars().set("DFECINI", Value(c.firstDay ? D(2024, 1, c.firstDay) : expr::Date()));
    rt2.vars().set("DFECFIN", Value(c.firstDay ? D(2024, 1, c.lastDay) : expr::Date()));
    q->setKind(c.kind);
    EXPECT_EQ(q->totals().count, count);
    ASSERT_EQ(meterUi.totals.size(), 1u);
    EXPECT_EQ(meterUi.totals[0], total);
    // Moved every 150 headers walked, up to its end and never back.
    ASSERT_EQ(meterUi.values.size(), static_cast<std::size_t>(walked / 150 + 1));
    EXPECT_EQ(meterUi.values.back(), total);
    for (std::size_t i = 1; i < meterUi.values.size(); ++i) EXPECT_LE(meterUi.values[i - 1], meterUi.values[i]);
    EXPECT_LE(meterUi.values.front(), total);
  }
  // The query is released first, then the session's held list, then every table of the second
  // workspace.
  q.reset();
  s2.held.clear();
  ws2.closeAll();
}

}  // namespace
}  // namespace orv::sales::testing
