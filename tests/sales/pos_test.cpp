// The point-of-sale counter headless: lines at VAT-inclusive prices, the
// payment rows with change, the posting (header, transactions, stock,
// payment rows, no receivable, "FP" advanced once), the refusals at the
// counter and in the payment dialog, and the cashier and issuer registers.
#include <fstream>
#include <map>
#include <sstream>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "numbering/logic/pos_settings.h"
#include "sales/logic/cashier_registers.h"
#include "sales/logic/pos_sale.h"
#include "sales_fixture.h"
#include "tables/work_area.h"

namespace orv::sales::testing {
namespace {

namespace fs = std::filesystem;
using expr::Value;

// One payment row read back from ORVFRMPG: NUMERO, TIPO_DOC, EMISOR, NUM_EMISOR, CAJERO and
// VALOR_PAGO, in that order.
struct Payment {
  std::string numero, medium, issuer, number, cajero;
  expr::Number amount;
};

// One posted stock transaction of a sale, with its quantity, net total and cost total.
struct SaleLine {
  std::string noParte, provCli, bod;
  expr::Number cantidad, preciTot, costoTot;
};

// Fixture for the counter tests. Line printing is off. It registers the counter client, one
// cashier, VISA as kind 2 and BANCO UNO as kind 1, and four products at VAT-inclusive prices with
// 50 units each.
class PosTest : public SalesTest {
 protected:
  void SetUp() override {
    numbering::PosSettings settings;
    settings.printer = "archivo:caja/recibos.txt";
    settings.printSales = false;
    // A printer must be configured, because OpeningAndNumbering shows the counter refuses to open
    // without one.
    numbering::applyPosSettings(rt, settings);
    addClient(kCounterClient, "CLIENTE DE MOSTRADOR");
    addCashier("CAJ01", "ANA CAJERA");
    addIssuer("VISA", 2);
    addIssuer("BANCO UNO", 1);
    addPricedProduct("P1", "TORNILLO", "A", "16", "116.00");
    addPricedProduct("P2", "TUERCA", "B", "8", "54.00");
    addPricedProduct("P3", "ARANDELA", "A", "16", "10.00");
    addPricedProduct("P4", "BROCA", "A", "16", "87.50");
    // 50 units costing 3000.00 give an average cost of 60.00, so two P1 sold cost 120.00.
    stockUp("P1", "50", "3000.00");
    stockUp("P2", "50", "1000.00");
    stockUp("P3", "50", "100.00");
    stockUp("P4", "50", "2500.00");
  }
  void TearDown() override { pos.reset(); }

  // An ASSERT failing here returns only from this helper, but the failure still marks the test as
  // failed.
  void addCashier(const std::string& code, const std::string& name) {
    auto reg = CashierRegister::open(*s);
    ASSERT_TRUE(reg);
    ASSERT_TRUE(reg->DATOSVENDD('N'));
    setVar("MCODIGO", Value(code));
    setVar("MEMPRESA", Value(name));
    ASSERT_TRUE(reg->GRABAVEND('N')) << lastLog();
  }
  // The kind goes to GRABAEMISPG. The register test reads kind 1 back as TIPO "BC" and kind 2 as
  // "TC".
  void addIssuer(const std::string& name, int kind) {
    auto reg = IssuerRegister::open(*s);
    ASSERT_TRUE(reg);
    ASSERT_TRUE(reg->DATOSEMISPG('N'));
    setVar("MEMISOR", Value(name));
    ASSERT_TRUE(reg->GRABAEMISPG('N', kind)) << lastLog();
  }
  // Guards back(), which must not be called on an empty log.
  std::string lastLog() const { return ui.log().empty() ? std::string() : ui.log().back(); }

  // The previous sale is reset before a new one opens, because CashChangeAndExactPayments reopens
  // the counter for every case.
  PosSale& openPos(const std::string& cashier = "CAJ01") {
    pos.reset();
    pos = PosSale::open(*s, true);
    EXPECT_TRUE(pos) << lastLog();
    setVar("MEMISION", Value(D(2024, 5, 2)));
    EXPECT_TRUE(pos->dateLeft());
    setVar("MCODIGO", Value(cashier));
    EXPECT_TRUE(pos->cashierLeft()) << lastLog();
    return *pos;
  }
  // One item scanned: the product (code or barcode) and the quantity confirmed.
  bool ring(const std::string& product, const char* quantity = "1", const char* price = nullptr) {
    // A new line is begun only when the entry is not already adding.
    if (pos->entry().state() != inventory::LineState::Adding) pos->entry().beginNew();
    setVar("MNO_PARTE", Value(product));
    // Returns false instead of asserting, so the refusal tests can check that a bad product,
    // quantity or price is refused.
    if (!pos->productLeft()) return false;
    setVar("MCANTIDAD", Value(N(quantity)));
    // MPRECI_IVA is the VAT-inclusive price. It is set only when the caller passes one.
    if (price) setVar("MPRECI_IVA", Value(N(price)));
    return pos->entry().save().saved;
  }

  std::vector<Payment> payments() {
    inventory::OpenedTable t(*s, "ORVFRMPG", "ORVFRMPX", "RdPg", true);
    std::vector<Payment> out;
    tables::WorkArea& a = t.area();
    // Reads in the order of index 0. The tests compare row positions against that order: card,
    // cheque, cash, change.
    a.setOrder(0);
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      out.push_back({datastore::trimRight(accounts::textOf(a, "NUMERO")), accounts::textOf(a, "TIPO_DOC"),
                     datastore::trimRight(accounts::textOf(a, "EMISOR")),
                     datastore::trimRight(accounts::textOf(a, "NUM_EMISOR")),
                     datastore::trimRight(accounts::textOf(a, "CAJERO")), accounts::numberOf(a, "VALOR_PAGO")});
    return out;
  }
  // Keeps only the "FE" transactions whose trimmed number matches. BOD is left untrimmed.
  std::vector<SaleLine> saleLines(const std::string& numero) {
    inventory::StockTables t(*s, true);
    std::vector<SaleLine> out;
    tables::WorkArea& a = t.transactions();
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      if (accounts::textOf(a, "TIPO") == "FE" && datastore::trimRight(accounts::textOf(a, "NUMERO")) == numero)
        out.push_back({datastore::trimRight(accounts::textOf(a, "NO_PARTE")),
                       datastore::trimRight(accounts::textOf(a, "PROV_CLI")), accounts::textOf(a, "BOD"),
                       accounts::numberOf(a, "CANTIDAD"), accounts::numberOf(a, "PRECI_TOT"),
                       accounts::numberOf(a, "COSTO_TOT")});
    return out;
  }
  // Returns NUM_INI of the first ORVNUDOC row whose T_DOCUM starts with the code. After one posted
  // sale, "FP" reads "50000002". It returns an empty string when no row matches.
  std::string sequence(const char* code) {
    inventory::OpenedTable t(*s, "ORVNUDOC", "ORVNUDOX", "RdNu", true);
    tables::WorkArea& a = t.area();
    a.setOrder(0);
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      if (accounts::textOf(a, "T_DOCUM").rfind(code, 0) == 0) return datastore::trimRight(accounts::textOf(a, "NUM_INI"));
    return {};
  }
  // The bytes of every table of the company folder (not the workstation's).
  std::map<std::string, std::string> companyFiles() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(companyDir())) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out[e.path().filename().string()] = bytes.str();
    }
    return out;
  }

  std::unique_ptr<PosSale> pos;
};

TEST_F(PosTest, ThreeLinesInTwoClassesPaidByCardChequeAndCash) {
  PosSale& p = openPos();
  EXPECT_EQ(txt("MNUMERO"), "50000001");
  // The line's comment gives the net value of each VAT-inclusive price.
  ASSERT_TRUE(ring("P1", "2"));  // 116.00 with 16 %: 100.000000 net
  ASSERT_TRUE(ring("P2", "3"));  // 54.00 with 8 %: 50.000000 net
  ASSERT_TRUE(ring("P3", "1"));  // 10.00 with 16 %: 8.620690 net
  // The net lines add up to 200 + 150 + 8.620690 = 358.620690. The VAT is 32 + 12 + 1.38 = 45.38,
  // and 404.00 = 232 + 162 + 10.
  EXPECT_EQ(num("NTOTFAC"), N("358.620690"));
  EXPECT_EQ(num("NTOTIVA"), N("45.38"));
  EXPECT_EQ(num("NSUMFAC"), N("404.00"));
  EXPECT_EQ(p.entry().footers().value, N("404.00"));  // the VAT-inclusive footer

  // After the card pays 200.00, 204.00 is still owed, so the sale may not be confirmed yet.
  EXPECT_TRUE(p.ACTBUFFFRPG("TC", "VISA", "4111", N("200.00")));
  EXPECT_FALSE(p.mayConfirm(PosAction::RegisterAndPrint));
  // The cheque and the cash bring the paid amount to 450.00, which leaves 46.00 of change and no
  // balance.
  EXPECT_TRUE(p.ACTBUFFFRPG("CH", "BANCO UNO", "123456", N("100.00")));
  EXPECT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("150.00")));
  const PaymentState st = p.paymentState();
  EXPECT_EQ(st.paid, N("450.00"));
  EXPECT_EQ(st.balance, N("0"));
  EXPECT_EQ(st.change, N("46.00"));
  ASSERT_TRUE(p.mayConfirm(PosAction::Register));

  const PosOutcome r = p.finish(PosAction::Register);
  ASSERT_TRUE(r.posted) << lastLog();
  EXPECT_EQ(r.numero, "50000001");
  EXPECT_EQ(sequence("FP"), "50000002");  // advanced once
  EXPECT_EQ(txt("MNUMERO"), "50000002");  // the counter's next sale
  EXPECT_EQ(datastore::trimRight(txt("MCODIGO")), "CAJ01");     // the cashier stays

  // A counter sale is paid at once, so its due date equals its issue date, its days are 0 and its
  // client is the cashier.
  const std::vector<Header> hs = headers();
  ASSERT_EQ(hs.size(), 1u);
  const Header& h = hs[0];
  EXPECT_EQ(h.numero, "50000001");
  EXPECT_EQ(h.tipo, "FE");
  EXPECT_EQ(h.cliente, "CAJ01");
  EXPECT_EQ(h.emision, D(2024, 5, 2));
  EXPECT_EQ(h.vence, h.emision);
  EXPECT_EQ(h.dias, N("0"));
  EXPECT_EQ(h.total, N("404.00"));
  EXPECT_EQ(h.iva, N("45.38"));
  EXPECT_EQ(h.base, N("358.62"));
  // Class A holds P1's 200 plus P3's 8.620690. Its VAT, 33.379310, is 16 % of that base.
  EXPECT_EQ(h.ibase[0], N("208.620690"));
  EXPECT_EQ(h.tiva[0], N("33.379310"));
  EXPECT_EQ(h.ibase[1], N("150"));
  EXPECT_EQ(h.tiva[1], N("12"));
  {
    // The header is marked as coming from the counter.
    inventory::OpenedTable t(*s, "ORVTRVTS", "ORVTRVTX", "RdOr", true);
    t.area().goTop();
    EXPECT_EQ(accounts::textOf(t.area(), "ORIGEN"), "POS");
  }

  const std::vector<SaleLine> lines = saleLines("50000001");
  ASSERT_EQ(lines.size(), 3u);
  std::map<std::string, SaleLine> byCode;
  for (const SaleLine& l : lines) byCode[l.noParte] = l;
  EXPECT_EQ(byCode["P1"].preciTot, N("200.00"));
  EXPECT_EQ(byCode["P2"].preciTot, N("150.00"));
  // The line totals are rounded to cents: 8.620690 is stored as 8.62.
  EXPECT_EQ(byCode["P3"].preciTot, N("8.62"));
  EXPECT_EQ(byCode["P1"].costoTot, N("120.00"));  // 2 at the average 60.00
  EXPECT_EQ(byCode["P1"].provCli, "CAJ01");
  EXPECT_EQ(rowOf("P1").qsaldo, N("48"));
  EXPECT_EQ(rowOf("P2").qsaldo, N("47"));
  EXPECT_EQ(rowOf("P3").qsaldo, N("49"));
  // The units come out of the first warehouse.
  EXPECT_EQ(rowOf("P1").bod[0], N("48"));

  const std::vector<Payment> pays = payments();
  // The four rows are card, cheque, cash and a change row. Their sum, 200 + 100 + 150 − 46, equals
  // the header total of 404.00.
  ASSERT_EQ(pays.size(), 4u);
  expr::Number sum;
  for (const Payment& pay : pays) {
    EXPECT_EQ(pay.numero, "50000001");
    EXPECT_EQ(pay.cajero, "CAJ01");
    sum = sum + pay.amount;
  }
  EXPECT_EQ(sum, h.total);
  EXPECT_EQ(pays[0].medium, "TC");
  EXPECT_EQ(pays[0].issuer, "VISA");
  EXPECT_EQ(pays[0].number, "4111");
  EXPECT_EQ(pays[1].medium, "CH");
  EXPECT_EQ(pays[2].issuer, "EFECTIVO");
  EXPECT_EQ(pays[3].issuer, "CAMBIO");
  EXPECT_EQ(pays[3].amount, N("-46.00"));
  // A sale paid in full leaves no receivable.
  EXPECT_TRUE(receivables("CAJ01").empty());
  // Both buffers emptied for the next sale.
  EXPECT_EQ(p.buffer().count(), 0);
  EXPECT_TRUE(p.paymentRows().empty());
}

TEST_F(PosTest, CashChangeAndExactPayments) {
  struct Case {
    const char* product;
    const char* medium;
    const char* issuer;
    const char* amount;
    std::vector<std::pair<std::string, const char*>> rows;  // issuer, amount
  };
  const Case cases[] = {
      // 87.50 paid with 100.00: a cash row of 100.00 and a change row of −12.50.
      {"P4", "EF", "", "100.00", {{"EFECTIVO", "100.00"}, {"CAMBIO", "-12.50"}}},
      // 116.00 (net 100.000000) paid exactly by card: OK without a change row.
      {"P1", "TC", "VISA", "116.00", {{"VISA", "116.00"}}},
      // 10.00 (net 8.620690 + 1.38 VAT): the total in cents takes an exact payment.
      {"P3", "EF", "", "10.00", {{"EFECTIVO", "10.00"}}},
  };
  // Counts the posted sales, so the expected "FP" sequence can be built after the loop.
  int sale = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    PosSale& p = openPos();
    ASSERT_TRUE(ring(c.product));
    ASSERT_TRUE(p.ACTBUFFFRPG(c.medium, c.issuer, "77", N(c.amount)));
    EXPECT_TRUE(p.mayConfirm(PosAction::RegisterAndPrint));
    const PosOutcome r = p.finish(PosAction::Register);
    ASSERT_TRUE(r.posted) << lastLog();
    std::vector<Payment> rows;
    for (const Payment& pay : payments())
      if (pay.numero == r.numero) rows.push_back(pay);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].issuer, c.rows[i].first);
      EXPECT_EQ(rows[i].amount, N(c.rows[i].second));
    }
    ++sale;
  }
  // Three sales move the sequence to 50000004. The string building works only while sale + 1 is a
  // single digit.
  EXPECT_EQ(sequence("FP"), "5000000" + std::to_string(sale + 1));
  // 116.00 with 16 % VAT: net unit price 100.000000, line 100.000000, sale 116.00.
  EXPECT_EQ(posNetPrice(N("116.00"), N("16"), true), N("100.000000"));
  // With false, the price comes back unchanged.
  EXPECT_EQ(posNetPrice(N("116.00"), N("16"), false), N("116.00"));
}

TEST_F(PosTest, PaymentDialogRefusesWhatCannotPay) {
  PosSale& p = openPos();
  ASSERT_TRUE(ring("P4"));  // 87.50
  struct Refusal {
    const char* medium;
    const char* issuer;
    const char* number;
    const char* amount;
  };
  const Refusal refused[] = {
      {"TC", "VISA", "4111", "90.00"},  // a card may not pay more than the balance
      {"CH", "BANCO UNO", "", "10.00"}, // a cheque needs its number
      {"TC", "", "4111", "10.00"},      // a card needs its issuer
      {"EF", "", "", "-5.00"},          // no negative payments
      {"XX", "", "", "5.00"},           // no unknown medium
  };
  for (const Refusal& r : refused) {
    SCOPED_TRACE(std::string(r.medium) + " " + r.amount);
    EXPECT_FALSE(p.ACTBUFFFRPG(r.medium, r.issuer, r.number, N(r.amount)));
  }
  // A zero amount is accepted but adds no row.
  EXPECT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("0")));  // nothing added
  EXPECT_TRUE(p.paymentRows().empty());
  // With no payment rows, the total is not covered and nothing is posted.
  EXPECT_FALSE(p.finish(PosAction::Register).posted);  // the payments do not cover the total

  // A row taken back into the entry row: the balance is recomputed.
  ASSERT_TRUE(p.ACTBUFFFRPG("TC", "VISA", "4111", N("50.00")));
  // 87.50 − 50.00 leaves a balance of 37.50.
  EXPECT_EQ(p.paymentState().balance, N("37.50"));
  const std::vector<PaymentRow> rows = p.paymentRows();
  ASSERT_EQ(rows.size(), 1u);
  // Taking a row back returns its values, removes it, and restores the full balance of 87.50.
  auto back = p.EDIBUFFFRPG(rows[0].recno);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->issuer, "VISA");
  EXPECT_EQ(back->amount, N("50.00"));
  EXPECT_EQ(p.paymentState().balance, N("87.50"));
  EXPECT_TRUE(p.paymentRows().empty());
}

TEST_F(PosTest, ResumeAndAbandonLeaveEveryFileUnchanged) {
  PosSale& p = openPos();
  ASSERT_TRUE(ring("P1", "2"));
  ASSERT_TRUE(ring("P2"));
  // 500.00 covers 232.00 + 54.00 = 286.00, so the sale could be posted.
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("500.00")));
  const auto before = companyFiles();
  PosOutcome r = p.finish(PosAction::Resume);
  EXPECT_FALSE(r.posted);
  EXPECT_FALSE(r.closeCounter);
  EXPECT_EQ(p.buffer().count(), 2);  // the sale goes on
  r = p.finish(PosAction::Abandon);
  EXPECT_FALSE(r.posted);
  EXPECT_TRUE(r.closeCounter);
  // Resume keeps the sale going, and Abandon asks to close the counter. Neither changes a file of
  // the company folder.
  EXPECT_TRUE(companyFiles() == before);
  // Back to registering: the balance is what the payments leave.
  EXPECT_TRUE(p.mayConfirm(PosAction::Register));
  ASSERT_TRUE(p.EDIBUFFFRPG(p.paymentRows()[0].recno));
  EXPECT_FALSE(p.mayConfirm(PosAction::Register));
}

TEST_F(PosTest, CounterRefusesBadLinesAndKeepsTheRules) {
  numbering::PosSettings settings = numbering::readPosSettings(rt);
  // editPrice lets ring() pass a typed price, and the warehouse setting sends lines to warehouse
  // "2".
  settings.editPrice = true;
  settings.warehouse = "2";
  numbering::applyPosSettings(rt, settings);
  PosSale& p = openPos();
  // A zero quantity, a negative quantity and a negative typed price are each refused, and no line
  // is kept.
  EXPECT_FALSE(ring("P1", "0"));
  EXPECT_FALSE(ring("P1", "-1"));
  EXPECT_FALSE(ring("P1", "1", "-3.00"));
  EXPECT_EQ(p.buffer().count(), 0);
  // A typed price; the line goes to the counter's warehouse and warns of the stock.
  ui.clearLog();
  ASSERT_TRUE(ring("P1", "1", "58.00"));
  const std::vector<inventory::BufferLine> lines = p.buffer().lines();
  ASSERT_EQ(lines.size(), 1u);
  // 58.00 typed at 16 % gives 50.000000 net, a class A base of 50 and VAT of 8.
  EXPECT_EQ(lines[0].preciUni, N("50.000000"));
  EXPECT_EQ(lines[0].bod, "2");
  EXPECT_EQ(lines[0].ibase[0], N("50"));
  EXPECT_EQ(lines[0].tiva[0], N("8"));
  setVar("MCANTIDAD", Value(N("1")));
  setVar("MBOD", Value(std::string("2")));
  // With quantity 1 in warehouse 2, the stock check warns that the sale exceeds what is available.
  p.CHECSTKBOD();
  EXPECT_TRUE(ui.logContains("Venta mayor que el disponible"));
  // Modifying the line: its price and quantity back into the values.
  ASSERT_TRUE(p.entry().beginModify(lines[0].recno));
  // Opening the line for change restores its typed VAT-inclusive price. Three units then give 3 ×
  // 58.00 = 174.00.
  EXPECT_EQ(num("MPRECI_IVA"), N("58.00"));
  setVar("MCANTIDAD", Value(N("3")));
  ASSERT_TRUE(p.entry().save().saved);
  EXPECT_EQ(num("NSUMFAC"), N("174.00"));
}

TEST_F(PosTest, OpeningAndNumbering) {
  // No POS printer: the counter does not open.
  numbering::PosSettings settings = numbering::readPosSettings(rt);
  settings.printer.clear();
  numbering::applyPosSettings(rt, settings);
  // With no printer, the counter refuses to open and says why.
  EXPECT_FALSE(PosSale::open(*s, true));
  EXPECT_TRUE(ui.logContains(kPosNoPrinter));
  settings.printer = "archivo:caja/recibos.txt";
  numbering::applyPosSettings(rt, settings);

  // The last cashier comes back at the next opening.
  openPos();
  pos.reset();
  // Reopening the counter brings back the last cashier's code and name.
  pos = PosSale::open(*s, true);
  ASSERT_TRUE(pos);
  EXPECT_EQ(datastore::trimRight(txt("MCODIGO")), "CAJ01");
  EXPECT_EQ(datastore::trimRight(txt("MEMPRESA")), "ANA CAJERA");

  // A number already in the sales headers (an invoice "FE") is skipped.
  {
    // Writing an "FE" header under 50000001, the number the sequence would hand out next, makes
    // the counter skip to 50000002.
    inventory::OpenedTable t(*s, "ORVTRVTS", "ORVTRVTX", "WrVt", false);
    tables::WorkArea& a = t.area();
    ASSERT_TRUE(a.appendBlank());
    a.put("NUMERO", Value(std::string("50000001")));
    a.put("TIPO", Value(std::string("FE")));
    a.commit();
  }
  PosSale& p = openPos();
  ASSERT_TRUE(ring("P3"));
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("10.00")));
  PosOutcome r = p.finish(PosAction::Register);
  ASSERT_TRUE(r.posted);
  EXPECT_EQ(r.numero, "50000002");

  // Without the "FP" sequence the sale stops with a message and nothing is written.
  {
    inventory::OpenedTable t(*s, "ORVNUDOC", "ORVNUDOX", "WrNu", false);
    tables::WorkArea& a = t.area();
    // Deleting every "FP" sequence row leaves the counter without a numbering for its sales.
    for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      if (accounts::textOf(a, "T_DOCUM").rfind("FP", 0) == 0) {
        a.lockRecord(a.recno());
        a.deleteRecord();
        a.unlockAll();
      }
  }
  ASSERT_TRUE(ring("P3"));
  ASSERT_TRUE(p.ACTBUFFFRPG("EF", "", "", N("10.00")));
  const auto before = companyFiles();
  ui.clearLog();
  // The sale is refused with a message. The line and the payment row stay, and no company file
  // changes.
  r = p.finish(PosAction::Register);
  EXPECT_FALSE(r.posted);
  EXPECT_TRUE(ui.logContains("Tipo Documento no encontrado"));
  EXPECT_EQ(p.buffer().count(), 1);
  EXPECT_EQ(p.paymentRows().size(), 1u);
  EXPECT_TRUE(companyFiles() == before);
}

TEST_F(PosTest, CashierAndIssuerRegisters) {
  // A client with a cashier's code does not block that code in the cashier register.
  addClient("CAJ01", "UN CLIENTE CON EL CODIGO DE UN CAJERO");  // a client may share a cashier's code
  auto reg = CashierRegister::open(*s);
  ASSERT_TRUE(reg);
  ASSERT_TRUE(reg->DATOSVENDD('N'));
  // The lower-case code is refused as a duplicate of CAJ01 when the field is left, and GRABAVEND
  // checks it again when saving.
  setVar("MCODIGO", Value(std::string("caj01")));
  EXPECT_FALSE(reg->codeLeft());
  EXPECT_TRUE(ui.logContains("Código ya existe"));
  setVar("MEMPRESA", Value(std::string("OTRA")));
  EXPECT_FALSE(reg->GRABAVEND('N'));  // checked again when saving
  setVar("MCODIGO", Value(std::string("caj02")));
  setVar("MDIRECCION", Value(std::string("calle 1")));
  setVar("MTEXTO", Value(std::string("Turno de la tarde")));
  ASSERT_TRUE(reg->codeLeft());
  ASSERT_TRUE(reg->GRABAVEND('N'));
  tables::WorkArea& a = reg->area();
  // The code and address are stored in upper case, and each cashier gets the department "CAJA".
  EXPECT_EQ(datastore::trimRight(accounts::textOf(a, "CODIGO")), "CAJ02");
  EXPECT_EQ(accounts::textOf(a, "DPTO"), "CAJA");
  EXPECT_EQ(datastore::trimRight(accounts::textOf(a, "DIRECCION")), "CALLE 1");
  // Modifying keeps the row's own code; the title names it.
  ASSERT_TRUE(reg->DATOSVENDD('M'));
  // When modifying, the title names the row's name and code.
  EXPECT_EQ(reg->title('M'), "Modificación Ficha de OTRA   -   CAJ02");
  ASSERT_TRUE(reg->codeLeft());
  setVar("MEMPRESA", Value(std::string("LUIS")));
  ASSERT_TRUE(reg->GRABAVEND('M'));
  EXPECT_EQ(datastore::trimRight(accounts::textOf(a, "EMPRESA")), "LUIS");
  // Deleting the first row leaves the register on the new first row.
  a.goTop();
  ui.pushButton("Si");
  ASSERT_TRUE(reg->BORRAVEND());
  EXPECT_EQ(datastore::trimRight(accounts::textOf(a, "CODIGO")), "CAJ02");
  ui.pushButton("Si");
  ASSERT_TRUE(reg->BORRAVEND());
  // Nothing left: modifying says so.
  ui.clearLog();
  // With no rows left, modifying is refused with the matching message.
  EXPECT_FALSE(reg->DATOSVENDD('M'));
  EXPECT_TRUE(ui.logContains(kNothingToModify));

  auto issuers = IssuerRegister::open(*s);
  ASSERT_TRUE(issuers);
  tables::WorkArea& e = issuers->area();
  e.goTop();
  ASSERT_FALSE(e.eof());
  // Kind 1 is stored as "BC", so BANCO UNO comes before VISA in the TIPO+EMISOR order.
  EXPECT_EQ(accounts::textOf(e, "TIPO"), "BC");  // BANCO UNO first in TIPO+EMISOR
  ASSERT_TRUE(issuers->DATOSEMISPG('M'));
  EXPECT_EQ(issuers->title('M'), "Modificación Ficha de BANCO UNO");
  setVar("MEMISOR", Value(std::string("banco dos")));
  // The new name is stored in upper case. Deleting that row leaves VISA, with TIPO "TC", as the
  // first row.
  ASSERT_TRUE(issuers->GRABAEMISPG('M', 1));
  EXPECT_EQ(datastore::trimRight(accounts::textOf(e, "EMISOR")), "BANCO DOS");
  ui.pushButton("Si");
  ASSERT_TRUE(issuers->BORRAEMISPG());
  e.goTop();
  EXPECT_EQ(datastore::trimRight(accounts::textOf(e, "EMISOR")), "VISA");
  EXPECT_EQ(accounts::textOf(e, "TIPO"), "TC");
}

}  // namespace
}  // namespace orv::sales::testing
