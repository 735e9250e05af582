// Registering series of cheques in the accounts: a credit invoice converted
// into monthly cheques (movements, running balances, accumulators), the
// refusals made under the counterparty's lock, a series that applies to no
// open document, issued cheques on the payables, the register list, the
// status list and the applies-to list.
#include <ctime>

#include "accounts/logic/recalculation.h"
#include "cheques/logic/cheque_register.h"
#include "cheques/logic/series_posting.h"
#include "cheques_fixture.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::cheques::testing {
namespace {

using accounts::clientAccounts;
using accounts::supplierAccounts;
using datastore::trimRight;

// Every test here starts from the cheques fixture with a clock pinned to 31-01-2024 10:20:30 local
// time, so anything a posting takes from now() is the same on every run; the conversion voucher
// NCCH102030 expected below matches that time's digits.
class SeriesPostingTest : public ChequesTest {
 protected:
  SeriesPostingTest() {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 124 and 0 give January 2024.
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 31;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    // -1 lets mktime decide whether daylight saving applies, so the pinned instant is local
    // 10:20:30 wherever the test runs.
    tm.tm_isdst = -1;
    const auto fixed = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    s->now = [fixed] { return fixed; };
  }
};

// An invoice of 1000.00 split into 3 cheques numbered from 101. The expected ledger is the
// invoice, then one conversion credit of -1000.00 that brings the running balance to 0.00. The
// cheques follow at 333.33, 333.33 and 333.34, with the leftover cent on the last, and their
// balances climb back to 1000.00.
TEST_F(SeriesPostingTest, CreditInvoiceConvertedIntoThreeMonthlyCheques) {
  addCounterparty(clientAccounts(), "CLI1", "ALMACEN UNO");
  postInvoice(clientAccounts(), "CLI1", "00000001", "1000.00", D(2024, 1, 10));
  const SeriesEntry e = series("CLI1", "FC00000001", "1000.00", 3, D(2024, 1, 31), D(2024, 1, 31), 101);
  ASSERT_TRUE(registerSeries(receivedCheques(), e)) << ui.log().back();

  const auto moves = movementsOf(clientAccounts(), "CLI1");
  // The order is invoice, conversion, then the three cheques, so moves[1] is the conversion and
  // moves[2..4] are the cheques.
  ASSERT_EQ(moves.size(), 5u);
  // The conversion settles the invoice.
  EXPECT_EQ(trimRight(moves[1].tip), "FC");
  EXPECT_EQ(moves[1].numero, "00000001");
  EXPECT_EQ(moves[1].monto, N("-1000.00"));
  EXPECT_EQ(moves[1].emision, D(2024, 1, 31));
  EXPECT_EQ(moves[1].vence, D(2024, 1, 31));
  EXPECT_EQ(trimRight(moves[1].detalle), "NCCH Conversión a Ch. Postf.");
  EXPECT_EQ(trimRight(moves[1].comproba), "NCCH102030");
  EXPECT_EQ(trimRight(moves[1].numChe), "NCCH102030");
  EXPECT_EQ(trimRight(moves[1].banco), "");
  // One open document per cheque, due on its deposit date.
  const char* numbers[] = {"00000101", "00000102", "00000103"};
  const char* values[] = {"333.33", "333.33", "333.34"};
  // Deposit dates are one, two and three months from 31-01 keeping the month end, hence 29-02 in
  // the leap year, then 31-03 and 30-04.
  const expr::Date due[] = {D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)};
  const char* labels[] = {"CH001/003", "CH002/003", "CH003/003"};
  const char* balances[] = {"333.33", "666.66", "1000.00"};
  EXPECT_EQ(moves[0].sldAcum, N("1000.00"));
  EXPECT_EQ(moves[1].sldAcum, N("0.00"));
  for (std::size_t i = 0; i < 3; ++i) {
    const accounts::Movement& m = moves[i + 2];
    EXPECT_EQ(trimRight(m.tip), "CH");
    EXPECT_EQ(m.numero, numbers[i]);
    EXPECT_EQ(m.monto, N(values[i]));
    EXPECT_EQ(m.emision, D(2024, 1, 31));
    EXPECT_EQ(m.vence, due[i]);
    EXPECT_EQ(trimRight(m.detalle), "Ch. Postfechado - Aplica a FC00000001");
    EXPECT_EQ(trimRight(m.comproba), std::string("CH") + numbers[i]);
    EXPECT_EQ(trimRight(m.numChe), labels[i]);
    EXPECT_EQ(trimRight(m.banco), "BANCO UNO");
    EXPECT_EQ(m.sldAcum, N(balances[i]));
  }
  const accounts::testing::Accumulator acc = accumulatorOf(clientAccounts(), "CLI1");
  // Debits are the invoice plus the cheques (1000 + 1000) and credits the conversion, giving a
  // balance of 1000.00.
  EXPECT_EQ(acc.debito, N("2000.00"));
  EXPECT_EQ(acc.credito, N("1000.00"));
  EXPECT_EQ(acc.saldo, N("1000.00"));
  const std::string posted = snapshot(clientAccounts());
  // Rebuilding the balances from scratch must reproduce exactly what the posting wrote, so the
  // incremental updates agree with a full recalculation.
  ASSERT_TRUE(accounts::ACTUSALDOS(*s, clientAccounts()));
  EXPECT_EQ(snapshot(clientAccounts()), posted);

  // The applies-to list now offers the three cheques, not the invoice.
  const auto entries = SUMACOMBOBX(*s, receivedCheques(), "CLI1");
  ASSERT_EQ(entries.size(), 3u);
  // Entries show type, number and amount and are keyed by type plus number; the settled invoice no
  // longer appears.
  EXPECT_EQ(entries[0].text, "CH 00000101  $  333.33");
  EXPECT_EQ(entries[0].key, "CH00000101");
}

// A first series already holds cheque 00000101, so later cases can collide with it; every refused
// case must leave the client ledger exactly as it was.
TEST_F(SeriesPostingTest, RefusedSeriesPostNothing) {
  addCounterparty(clientAccounts(), "CLI1", "ALMACEN UNO");
  addCounterparty(supplierAccounts(), "PRV1", "PROVEEDOR UNO");
  postInvoice(clientAccounts(), "CLI1", "00000001", "1000.00", D(2024, 1, 10));
  ASSERT_TRUE(registerSeries(receivedCheques(), series("CLI1", "FC00000001", "300.00", 1, D(2024, 1, 31),
                                                       D(2024, 1, 31), 101)));
  const std::string before = snapshot(clientAccounts());
  struct Case {
    const char* name;
    SeriesEntry e;
    const char* message;
  };
  // PRV1 exists only among suppliers, so it is refused as a drawer just like an unknown code.
  // Number 1 becomes 00000001, the invoice's own number. Two cheques from 100 are 00000100 and
  // 00000101, and the message names the second, the one that clashes.
  const Case cases[] = {
      {"unknown drawer", series("NOEXISTE", "FC00000001", "100.00", 1, D(2024, 2, 1), D(2024, 2, 1), 201),
       "El girador NOEXISTE no está registrado."},
      {"a supplier is no drawer", series("PRV1", "FC00000001", "100.00", 1, D(2024, 2, 1), D(2024, 2, 1), 201),
       "El girador PRV1 no está registrado."},
      {"number of the invoice", series("CLI1", "FC00000001", "100.00", 1, D(2024, 2, 1), D(2024, 2, 1), 1),
       "El cheque número 00000001 ya existe en la cuenta de CLI1"},
      {"number of an earlier cheque", series("CLI1", "FC00000001", "100.00", 2, D(2024, 2, 1), D(2024, 2, 1), 100),
       "El cheque número 00000101 ya existe en la cuenta de CLI1"},
  };
  for (const Case& c : cases) {
    ui.clearLog();
    EXPECT_FALSE(registerSeries(receivedCheques(), c.e)) << c.name;
    EXPECT_TRUE(ui.logContains(c.message)) << c.name << ": " << (ui.log().empty() ? "" : ui.log().back());
    // Equal snapshots show the refusal comes before anything is written, not after a partial
    // posting.
    EXPECT_EQ(snapshot(clientAccounts()), before) << c.name;
  }
}

// When no open document matches the applies-to key, the series posts no conversion. The ledger
// holds the invoice and four cheques, and the balance is 80.00 + 4 × 125.00 = 580.00.
TEST_F(SeriesPostingTest, SeriesAgainstNoOpenDocumentOnlyAddsTheCheques) {
  addCounterparty(clientAccounts(), "CLI1", "ALMACEN UNO");
  postInvoice(clientAccounts(), "CLI1", "00000050", "80.00", D(2024, 1, 10));
  // "ANTICIPO" is no document; "FC00000050" is one but "ND00000050" is not its key.
  for (const char* applies : {"ANTICIPO", "ND00000050"}) {
    // Distinct first numbers (301 and 401) keep the two series from colliding with each other.
    const int first = applies[0] == 'A' ? 301 : 401;
    ASSERT_TRUE(registerSeries(receivedCheques(), series("CLI1", applies, "250.00", 2, D(2024, 2, 1),
                                                         D(2024, 2, 1), first)))
        << applies;
  }
  const auto moves = movementsOf(clientAccounts(), "CLI1");
  ASSERT_EQ(moves.size(), 5u);
  for (std::size_t i = 1; i < moves.size(); ++i) EXPECT_EQ(trimRight(moves[i].tip), "CH");
  EXPECT_EQ(accumulatorOf(clientAccounts(), "CLI1").saldo, N("580.00"));
  EXPECT_EQ(moves.back().sldAcum, N("580.00"));
}

// The payables mirror the receivables with CC as the converted type: the invoice, a conversion of
// -500.00, then two cheques.
TEST_F(SeriesPostingTest, IssuedChequesConvertAPurchaseInvoice) {
  addCounterparty(supplierAccounts(), "PRV1", "PROVEEDOR UNO");
  postInvoice(supplierAccounts(), "PRV1", "00000077", "500.00", D(2024, 1, 5));
  ASSERT_TRUE(registerSeries(issuedCheques(), series("PRV1", "CC00000077", "500.00", 2, D(2024, 1, 31),
                                                     D(2024, 1, 31), 9001)));
  const auto moves = movementsOf(supplierAccounts(), "PRV1");
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(trimRight(moves[1].tip), "CC");
  EXPECT_EQ(moves[1].monto, N("-500.00"));
  const accounts::testing::Accumulator acc = accumulatorOf(supplierAccounts(), "PRV1");
  // Here the invoice and the cheques land on the credit side (500 + 500 = 1000) and the conversion
  // on the debit side, leaving -500.00.
  EXPECT_EQ(acc.debito, N("500.00"));
  EXPECT_EQ(acc.credito, N("1000.00"));
  EXPECT_EQ(acc.saldo, N("-500.00"));
  ui.clearLog();
  // Issued cheques name a payee, so an unknown code is refused with the beneficiario wording
  // rather than girador.
  EXPECT_FALSE(registerSeries(issuedCheques(), series("CLI9", "CC00000077", "10.00", 1, D(2024, 2, 1),
                                                      D(2024, 2, 1), 9101)));
  EXPECT_TRUE(ui.logContains("El beneficiario CLI9 no está registrado."));
}

// CLI3 gets an invoice but no cheques until the end, so it must not appear in the register list
// before then.
TEST_F(SeriesPostingTest, RegisterListStatusAndOrders) {
  addCounterparty(clientAccounts(), "CLI1", "ALMACEN UNO");
  addCounterparty(clientAccounts(), "CLI2", "ALMACEN DOS");
  addCounterparty(clientAccounts(), "CLI3", "SIN CHEQUES");
  postInvoice(clientAccounts(), "CLI1", "00000001", "900.00", D(2024, 1, 10));
  postInvoice(clientAccounts(), "CLI3", "00000001", "100.00", D(2024, 1, 10));
  // Before any series, the applies-to list offers the open invoice itself.
  EXPECT_EQ(SUMACOMBOBX(*s, receivedCheques(), "CLI1").front().text, "FC 00000001  $  900.00");
  SeriesEntry e = series("CLI1", "FC00000001", "900.00", 3, D(2024, 1, 31), D(2024, 1, 31), 103);
  // Numbers typed out of date order: 103 is due first, 101 last.
  e.rows[2].number = chequeNo(101);
  ASSERT_TRUE(registerSeries(receivedCheques(), e));
  ASSERT_TRUE(registerSeries(receivedCheques(), series("CLI2", "ANTICIPO", "1234567.89", 1, D(2024, 1, 31),
                                                       D(2024, 1, 31), 101)));

  auto reg = ChequeRegister::open(*s, receivedCheques());
  ASSERT_TRUE(reg);
  std::vector<std::pair<std::string, std::string>> listed;
  // The summary has one row per drawer with cheques, each with its total formatted to two
  // decimals.
  for (reg->summary().goTop(); !reg->summary().eof(); reg->summary().skip(1))
    listed.emplace_back(trimRight(reg->currentCode()), reg->currentTotal().format(2));
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"CLI1", "900.00"}, {"CLI2", "1234567.89"}}));
  // Large amounts are shown with thousands separators.
  EXPECT_EQ(SUMACOMBOBX(*s, receivedCheques(), "CLI2").front().text, "CH 00000101  $  1,234,567.89");

  // The search finds the drawer by part of its name and moves the list to it.
  reg->summary().goTop();
  // The match is on part of the name, regardless of case.
  EXPECT_TRUE(reg->search("Nombre", "dos"));
  EXPECT_EQ(trimRight(reg->currentCode()), "CLI2");
  // CLI3 has no cheques and so no row; a failed search leaves the list where it was.
  EXPECT_FALSE(reg->search("Nombre", "sin cheques"));
  EXPECT_EQ(trimRight(reg->currentCode()), "CLI2");

  reg->summary().goTop();
  EXPECT_EQ(reg->statusTitle(), "Listado de Cheques girados por  ALMACEN UNO  -  CLI1");
  ChequeStatus st = reg->status();
  // The status list starts in cheque-number order, so 00000101, which is due last, comes first.
  ASSERT_EQ(st.rows.size(), 3u);
  EXPECT_EQ(st.rows[0].number, "00000101");
  EXPECT_EQ(st.rows[0].vence, D(2024, 4, 30));
  EXPECT_EQ(trimRight(st.rows[0].reference), "CH003/003");
  EXPECT_EQ(st.valuesTotal, N("900.00"));
  EXPECT_EQ(st.lastCumulative, N("900.00"));
  // Re-sorting by deposit date also recomputes the running totals in the new order: 300.00 after
  // 103 and 900.00 after 101.
  ORDENABRWCH(st, StatusOrder::DepositDate);
  EXPECT_EQ(st.rows[0].number, "00000103");
  EXPECT_EQ(st.rows[0].cumulative, N("300.00"));
  EXPECT_EQ(st.rows[2].number, "00000101");
  EXPECT_EQ(st.rows[2].cumulative, N("900.00"));

  // After another series the list gains it without being rebuilt.
  reg.reset();
  reg = ChequeRegister::open(*s, receivedCheques());
  ASSERT_TRUE(registerSeries(receivedCheques(), series("CLI3", "FC00000001", "100.00", 1, D(2024, 2, 1),
                                                       D(2024, 2, 1), 700)));
  // Telling the open register about the series adds CLI3's row with its total and moves the
  // current row onto it.
  reg->seriesRegistered("CLI3", N("100.00"));
  EXPECT_EQ(trimRight(reg->currentCode()), "CLI3");
  EXPECT_EQ(reg->currentTotal(), N("100.00"));
}

}  // namespace
}  // namespace orv::cheques::testing
