// What the transactions give the statement: a worked month (credit and
// cash sales with their costs, a cash purchase, a receipt, a payment, a
// cheque deposit, a conversion into cheques that counts nowhere, a sale on
// the first day of the next month, an income and an expense conceptName) seen
// by the monthly figures and by the regenerated rows; the year's
// boundaries; the rules one record at a time.
#include "accounts/logic/account_kind.h"
#include "cheques/logic/deposit.h"
#include "statement/logic/monthly_figures.h"
#include "statement/logic/regeneration.h"
#include "statement_fixture.h"

namespace orv::statement::testing {
namespace {

using accounts::clientAccounts;
using accounts::supplierAccounts;
using expr::Number;

class FiguresTest : public StatementTest {
 protected:
  void SetUp() override {
    addCounterparty(clientAccounts(), "CLA", "CLIENTE A");
    addCounterparty(clientAccounts(), "CLB", "CLIENTE B");
    addCounterparty(supplierAccounts(), "PRA", "PROVEEDOR A");
    addProduct("P1");
    // February: a credit purchase (no cash) that gives the stock its cost, 60.00 a unit.
    postPurchase("CC", "00000900", "PRA", "P1", "20", "1200.00", D(2024, 2, 1), "1392.00");
  }

  // The worked month: March 2024.
  void postMarch() {
    postSale("FC", "00000001", "CLA", "P1", "5", "1000.00", D(2024, 3, 5), "1160.00");
    postSale("FE", "00000002", "00000000", "P1", "2", "500.00", D(2024, 3, 10));
    postPurchase("CE", "A-77", "PRA", "P1", "4", "280.00", D(2024, 3, 12));
    pay(clientAccounts(), "CLA", "FC 00000001", "400.00", D(2024, 3, 15));
    pay(supplierAccounts(), "PRA", "CC 00000900", "300.00", D(2024, 3, 16));
    // CLB's credit invoice turned into one cheque (counts nowhere) and the cheque deposited.
    postInvoice(clientAccounts(), "CLB", "00000003", "200.00", D(2024, 3, 1));
    ASSERT_TRUE(registerSeries(cheques::receivedCheques(),
                               series("CLB", "FC00000003", "200.00", 1, D(2024, 3, 3), D(2024, 3, 18), 501)));
    const auto out = cheques::GENERADEP(*s, cheques::receivedCheques(), D(2024, 3, 20),
                                        {{cheques::testing::chequeNo(501), "", Number(), "CLB"}});
    ASSERT_TRUE(out.posted);
    // The first day of April.
    postSale("FE", "00000004", "00000000", "P1", "1", "700.00", D(2024, 4, 1));
    setConcept("INGRESOS FINANCIEROS", 3, "150.00", "150.00");
    setConcept("SUELDOS Y SALARIOS", 3, "500.00", "450.00");
  }
};

TEST_F(FiguresTest, WorkedMonthOnTheMonthlyScreenAndInTheRegeneratedRows) {
  postMarch();
  auto march = monthlyFigures(*s, D(2024, 3, 31));
  ASSERT_TRUE(march) << march.status().toString();
  EXPECT_EQ(march->tx.sales, N("1500.00"));
  EXPECT_EQ(march->tx.cost, N("420.00"));        // 5 and 2 units at 60.00
  EXPECT_EQ(march->tx.cashSales, N("500.00"));
  EXPECT_EQ(march->tx.collections, N("600.00"));  // the receipt and the deposit, not the conversion
  EXPECT_EQ(march->tx.outflows, N("580.00"));     // the cash purchase and the payment
  EXPECT_EQ(march->tx.subtotal(Column::Statement), N("1080.00"));
  EXPECT_EQ(march->tx.subtotal(Column::CashFlow), N("520.00"));
  EXPECT_EQ(march->incomeTotal(Column::Statement), N("1230.00"));
  EXPECT_EQ(march->incomeTotal(Column::CashFlow), N("670.00"));
  EXPECT_EQ(march->expenseTotal(Column::Statement), N("500.00"));
  EXPECT_EQ(march->expenseTotal(Column::CashFlow), N("450.00"));
  EXPECT_EQ(march->result(Column::Statement), N("730.00"));
  EXPECT_EQ(march->result(Column::CashFlow), N("220.00"));

  auto april = ACTESTPYG(*s, D(2024, 4, 1));
  ASSERT_TRUE(april);
  EXPECT_EQ(april->sales, N("700.00"));
  EXPECT_EQ(april->cashSales, N("700.00"));
  EXPECT_EQ(april->collections, N("0"));

  ASSERT_TRUE(GENBASEPYG(*s));
  EXPECT_EQ(rt.vars().get(kYearVariable).number(), N("2024"));
  const std::pair<const char*, Number> expected[] = {
      {"VENTAS", march->tx.sales},           {"COSTO VENTAS", march->tx.cost},
      {"VENTAS CONTADO", march->tx.cashSales}, {"COBROS", march->tx.collections},
      {"PAGOS/COMPRAS CONTADO", march->tx.outflows}};
  for (const auto& [conceptName, amount] : expected) {
    const MonthAmounts row = storedRow(conceptName);
    EXPECT_EQ(row[2], amount) << conceptName;
    EXPECT_EQ(row[1], Number()) << conceptName << " (February: a credit purchase moves no cash)";
  }
  EXPECT_EQ(storedRow("VENTAS")[3], N("700.00"));
  EXPECT_EQ(liveRows(), kGeneratedRows);
}

TEST_F(FiguresTest, OnlyTheYearsDatesCount) {
  postSale("FE", "00000010", "00000000", "P1", "1", "100.00", D(2023, 12, 31));
  postSale("FE", "00000011", "00000000", "P1", "1", "200.00", D(2024, 1, 1));
  postSale("FE", "00000012", "00000000", "P1", "1", "400.00", D(2024, 12, 31));
  postSale("FE", "00000013", "00000000", "P1", "1", "800.00", D(2025, 1, 1));
  pay(supplierAccounts(), "PRA", "CC 00000900", "50.00", D(2023, 12, 31));
  pay(supplierAccounts(), "PRA", "CC 00000900", "70.00", D(2024, 12, 31));

  ASSERT_TRUE(GENBASEPYG(*s));
  const MonthAmounts sales = storedRow("VENTAS");
  EXPECT_EQ(sales[0], N("200.00"));
  EXPECT_EQ(sales[11], N("400.00"));
  Number year;
  for (const Number& n : sales) year = year + n;
  EXPECT_EQ(year, N("600.00"));
  EXPECT_EQ(storedRow("PAGOS/COMPRAS CONTADO")[11], N("70.00"));

  // Another year on request: the rows then hold that year.
  ASSERT_TRUE(GENBASEPYG(*s, 2023));
  EXPECT_EQ(storedRow("VENTAS")[11], N("100.00"));
  EXPECT_EQ(storedRow("PAGOS/COMPRAS CONTADO")[11], N("50.00"));
  EXPECT_EQ(storedRow("VENTAS")[0], N("0"));

  // A month without transactions: all zero, the totals equal the conceptName sums.
  setConcept("HONORARIOS", 7, "300.00", "0");
  auto july = monthlyFigures(*s, D(2024, 7, 1));
  ASSERT_TRUE(july);
  EXPECT_EQ(july->tx.sales, N("0"));
  EXPECT_EQ(july->tx.subtotal(Column::CashFlow), N("0"));
  EXPECT_EQ(july->result(Column::Statement), N("-300.00"));
  EXPECT_EQ(july->result(Column::CashFlow), N("0"));
}

TEST(StatementRules, OneRecordAtATime) {
  struct Voucher {
    const char* comproba;
    const char* monto;
    bool collection;
    bool payment;
  };
  const Voucher cases[] = {
      {"IN 00000012", "-100.00", true, false},   {"EG 00000003", "-100.00", false, true},
      {"DEPOSITO", "-100.00", true, true},       {"NCCH101530", "-100.00", false, false},
      {"NC00000001", "-100.00", false, false},   {"FC00000001", "1160.00", false, false},
      {"IN 00000013", "25.00", false, false},    {"CH00000501", "200.00", false, false},
      {"ND00000002", "40.00", false, false},
  };
  for (const Voucher& v : cases) {
    EXPECT_EQ(isCollection(v.comproba, N(v.monto)), v.collection) << v.comproba << " " << v.monto;
    EXPECT_EQ(isOutflowPayment(v.comproba, N(v.monto)), v.payment) << v.comproba << " " << v.monto;
  }

  TransactionSums sums;
  addInventoryLine(sums, "FC", 3, N("100.00"), N("60.00"));
  addInventoryLine(sums, "FE", 3, N("50.00"), N("30.00"));
  addInventoryLine(sums, "CE", 3, N("0"), N("80.00"));
  for (const char* other : {"CC", "IE", "IS", "TS", "TE", "IA", "AN"}) addInventoryLine(sums, other, 3, N("999"), N("999"));
  EXPECT_EQ(sums.rows[kSales][2], N("150.00"));
  EXPECT_EQ(sums.rows[kCostOfSales][2], N("90.00"));
  EXPECT_EQ(sums.rows[kCashSales][2], N("50.00"));
  EXPECT_EQ(sums.rows[kOutflows][2], N("80.00"));
  EXPECT_EQ(sums.rows[kCollections][2], Number());
}

}  // namespace
}  // namespace orv::statement::testing
