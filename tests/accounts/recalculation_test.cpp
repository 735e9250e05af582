// Running balances and accumulators: postings keep them right whatever the
// order of the document numbers; the recalculation rebuilds them from the
// movements, gives what the postings produced and may run any number of
// times; a code without an accumulator row keeps its movements.
#include <gtest/gtest.h>

#include <random>

#include "accounts/logic/other_movements.h"
#include "accounts/logic/recalculation.h"
#include "accounts/logic/receipts.h"
#include "accounts_fixture.h"
#include "test_books.h"
#include "datastore/logic/text_util.h"

namespace orv::accounts::testing {
namespace {

// Builds one "number=balance" string per movement, in the order movementsOf returns them, using
// the trimmed document number and the running balance at two decimals, so a single expectation
// checks both the row order and every balance.
std::vector<std::string> balances(const std::vector<Movement>& moves) {
  std::vector<std::string> out;
  for (const Movement& m : moves) out.push_back(datastore::trimRight(m.numero) + "=" + m.sldAcum.format(2));
  return out;
}

// The four raw rows carry balances accumulated in the order they were typed (300, 400, 600, 550).
// ACTUSLDCLI must recompute them by document number: 00000001 gives 100 and then 50, 00000002
// gives 250, and 00000003 gives 550.
TEST_F(AccountsTest, OutOfOrderNumbersRecalculatedInNumberOrder) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "O1", "DESORDEN");
  // Written by an old program in the order typed, balances in that order.
  appendRaw(k, {0, "O1", "FC", "00000003", D(2024, 1, 1), D(2024, 1, 1), N("300.00"), "", "FC00000003", "", "", N("300.00")});
  appendRaw(k, {0, "O1", "FC", "00000001", D(2024, 1, 2), D(2024, 1, 2), N("100.00"), "", "FC00000001", "", "", N("400.00")});
  appendRaw(k, {0, "O1", "FC", "00000002", D(2024, 1, 3), D(2024, 1, 3), N("200.00"), "", "FC00000002", "", "", N("600.00")});
  // A negative amount recorded against document 00000001 with an "IN" voucher; the expected list
  // places it right after the invoice with the same number.
  appendRaw(k, {0, "O1", "FC", "00000001", D(2024, 1, 4), D(2024, 1, 4), N("-50.00"), "", "IN 00000009", "", "", N("550.00")});
  // These stale accumulator values (1.00 / 2.00) must be replaced by the recalculation and not
  // added to.
  setAccumulator(k, "O1", "1.00", "2.00");
  ui.clearLog();
  EXPECT_TRUE(ACTUSLDCLI(*s, k, "O1"));
  EXPECT_TRUE(ui.logContains("progress|Procesando datos Deudores|Procesando información. Por favor espere"));
  // The progress total equals the four movements of O1.
  EXPECT_EQ(ui.lastTotal(), 4);
  EXPECT_EQ(balances(movementsOf(k, "O1")),
            (std::vector<std::string>{"00000001=100.00", "00000001=50.00", "00000002=250.00", "00000003=550.00"}));
  // Debit 600 is 100+200+300, the sum of the positive amounts. Credit 50 is the one negative
  // amount taken as positive. Saldo 550 is debit minus credit and equals the last running balance.
  const Accumulator acc = accumulatorOf(k, "O1");
  EXPECT_EQ(acc.debito, N("600.00"));
  EXPECT_EQ(acc.credito, N("50.00"));
  EXPECT_EQ(acc.saldo, N("550.00"));
}

// Number 00000100 is posted after 00000500, yet it comes first with 100, and 00000500 then carries
// 600. A full recalculation afterwards must leave the store exactly as posting left it.
TEST_F(AccountsTest, LowerNumberPostedLaterKeepsBalancesInOrder) {
  const AccountKind& k = supplierAccounts();
  addCounterparty(k, "P1", "PROVEEDOR");
  postInvoice(k, "P1", "00000500", "500.00", D(2024, 1, 5));
  postInvoice(k, "P1", "00000100", "100.00", D(2024, 1, 6));
  EXPECT_EQ(balances(movementsOf(k, "P1")), (std::vector<std::string>{"00000100=100.00", "00000500=600.00"}));
  const std::string posted = snapshot(k);
  EXPECT_TRUE(ACTUSALDOS(*s, k));
  EXPECT_EQ(snapshot(k), posted);
}

// Postings of every kind for several counterparties, in a random order.
TEST_F(AccountsTest, RecalculationEqualsPostingsAndIsIdempotent) {
  // A fixed seed makes the random sequence of postings the same on every run.
  std::mt19937 rng(20240601);
  const std::vector<std::string> codes = {"A1", "B2", "C3"};
  for (const AccountKind* k : {&clientAccounts(), &supplierAccounts()}) {
    for (const std::string& c : codes) addCounterparty(*k, c, "TERCERO " + c);
    for (int i = 0; i < 12; ++i) {
      const std::string code = codes[rng() % codes.size()];
      // Only 40 distinct numbers (00001000 to 00001039) are drawn, so documents, receipts and
      // notes often share numbers within and across codes.
      const std::string number = "0000" + std::to_string(1000 + static_cast<int>(rng() % 40));
      // The amount is between 1000 and 90999 cents, that is 10.00 to 909.99.
      const int cents = 1000 + static_cast<int>(rng() % 90000);
      const expr::Number amount = expr::Number::fromScaled(cents, 2);
      switch (rng() % 3) {
        case 0:
          postInvoice(*k, code, number, amount.format(2).c_str(), D(2024, 1, 1 + i));
          break;
        case 1: {
          // The receipt applies the amount to "<invoice type> <number>", whether or not that code
          // has such an invoice.
          ReceiptRequest r{code, {{std::string(k->invoiceType) + " " + number, {}, amount, D(2024, 2, 1), ""}}, "",
                           D(2024, 2, 1)};
          ASSERT_TRUE(postReceipt(*s, *k, r));
          break;
        }
        default: {
          OtherMovement m;
          // The cast yields only the values 1, 2 or 3.
          m.kind = static_cast<OtherKind>(1 + rng() % 3);
          m.noteNumber = "N" + std::to_string(i);
          m.appliesTo = std::string(k->invoiceType) + number;
          m.emision = m.vence = "01-03-2024";
          m.value = amount;
          ASSERT_TRUE(GRABAOTRMOVS(*s, *k, code, m, AccountSummary{}));
        }
      }
    }
    // The recalculation runs twice against the same snapshot taken after posting. The first
    // comparison shows it gives what the postings produced; the second shows a repeat run changes
    // nothing. The department name is streamed so a failure shows which kind broke.
    const std::string posted = snapshot(*k);
    ASSERT_TRUE(ACTUSALDOS(*s, *k));
    EXPECT_EQ(snapshot(*k), posted) << k->dpto;
    ASSERT_TRUE(ACTUSALDOS(*s, *k));
    EXPECT_EQ(snapshot(*k), posted) << k->dpto;
  }
}

// U1's accumulator is zeroed under a real 70.00 movement and must be rebuilt to 70. U2 has no
// movements, so its 9.00 / 1.00 row must come back as all zeros.
TEST_F(AccountsTest, RecalculateAllRepairsAndZeroesUnusedRows) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "U1", "USADO");
  addCounterparty(k, "U2", "SIN MOVIMIENTOS");
  postInvoice(k, "U1", "00000001", "70.00", D(2024, 1, 1));
  setAccumulator(k, "U1", "0.00", "0.00");
  setAccumulator(k, "U2", "9.00", "1.00");
  SilentMeter meter;
  // The meter receives the progress total: one step per accumulator row plus one per movement.
  RecalcOutcome r = recalculateAll(*s, k, &meter);
  ASSERT_TRUE(r.status) << r.status.toString();
  EXPECT_TRUE(r.missingAccumulators.empty());
  EXPECT_EQ(meter.total, 3);  // two accumulator rows and one movement
  EXPECT_EQ(accumulatorOf(k, "U1").saldo, N("70.00"));
  EXPECT_EQ(accumulatorOf(k, "U2").debito, N("0.00"));
  EXPECT_EQ(accumulatorOf(k, "U2").saldo, N("0.00"));
}

// With the accumulator row dropped, posting still writes the movement and its running balance of
// 80 but logs the inconsistency. The later recalculation succeeds, logs it again, and does not
// create the row.
TEST_F(AccountsTest, MissingAccumulatorIsReportedAndMovementStays) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "M1", "SIN ACUMULADO");
  dropAccumulator(k, "M1");
  ui.clearLog();
  postInvoice(k, "M1", "00000001", "80.00", D(2024, 1, 1));
  EXPECT_TRUE(ui.logContains(kInconsistent));
  ASSERT_EQ(movementsOf(k, "M1").size(), 1u);
  EXPECT_EQ(movementsOf(k, "M1")[0].sldAcum, N("80.00"));
  ui.clearLog();
  EXPECT_TRUE(ACTUSALDOS(*s, k));
  EXPECT_TRUE(ui.logContains(kInconsistent));
  EXPECT_FALSE(accumulatorOf(k, "M1").found);
}

// After two postings are made out of order, a snapshot is taken and the accumulator is spoiled to
// 0 / 5. Running the registered "cuenta-cliente" rebuild for J1 twice must restore the snapshot. A
// "cuenta-proveedor" entry must exist too.
TEST_F(AccountsTest, RebuildIsTheOneCodeRecalculation) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "J1", "DIARIO");
  postInvoice(k, "J1", "00000002", "20.00", D(2024, 1, 1));
  postInvoice(k, "J1", "00000001", "10.00", D(2024, 1, 2));
  const std::string posted = snapshot(k);
  setAccumulator(k, "J1", "0.00", "5.00");
  const datastore::RebuildFn* fn = s->rebuilds.find("cuenta-cliente");
  ASSERT_NE(fn, nullptr);
  ASSERT_TRUE((*fn)(*s, "J1"));
  ASSERT_TRUE((*fn)(*s, "J1"));
  EXPECT_EQ(snapshot(k), posted);
  EXPECT_NE(s->rebuilds.find("cuenta-proveedor"), nullptr);
}

}  // namespace
}  // namespace orv::accounts::testing
