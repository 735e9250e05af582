// Receipts of clients and payments to suppliers through the counterparty
// form: running balances, accumulators, the open-document list, vouchers.
#include <gtest/gtest.h>

#include "accounts/logic/account_form.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/receipts.h"
#include "datastore/logic/text_util.h"
#include "accounts_fixture.h"

namespace orv::accounts::testing {
namespace {

// Expected values for one account kind. The client kind books the 1 000.00 invoice as debit and
// the 400.00 receipt as credit, giving saldo 600. The supplier kind swaps the two sides, giving
// saldo -600.
struct KindCase {
  const char* dpto;
  const char* voucher;     // of the first receipt or payment
  const char* debito;      // accumulator after the 1 000.00 invoice and the 400.00 receipt
  const char* credito;
  const char* saldo;
  const char* shownSaldo;  // "Saldo" as the statement shows it
};

// kind() looks the kind up by the parameter's department on every call.
class ReceiptByKind : public AccountsTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  const AccountKind& kind() { return kindOf(GetParam().dpto); }
  // Held in the fixture rather than inside openForm, so the register stays open after openForm
  // returns while the form works with its movements.
  std::unique_ptr<CounterpartyRegister> reg;
  // Each call reopens the register, replacing the previous one. It returns nullptr, after
  // recording a failed expectation, when the form cannot be opened.
  std::unique_ptr<AccountForm> openForm(const std::string& code) {
    reg = CounterpartyRegister::open(*s, kind());
    auto form = AccountForm::open(*s, kind(), code, reg->movements());
    EXPECT_TRUE(form);
    return form ? std::move(*form) : nullptr;
  }
};

// Trace: the 1000.00 invoice is the one open document. Selecting it, setting 400.00 and posting
// returns voucher 00000001. This adds a -400.00 movement whose running balance is 600.00 and which
// is dated on the posting date.
TEST_P(ReceiptByKind, InvoiceThenPartReceipt) {
  const KindCase& c = GetParam();
  addCounterparty(kind(), "T001", "TERCERO UNO");
  postInvoice(kind(), "T001", "00000001", "1000.00", D(2024, 1, 10));
  auto form = openForm("T001");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->summary().open.size(), 1u);
  EXPECT_EQ(form->voucherNumber(), "00000001");
  ASSERT_EQ(form->selectDocuments({0}, D(2024, 2, 1)), 1);
  ASSERT_TRUE(form->selection().setAmount(0, N("400.00")));
  // A queued answer for the print question that postSelection asks.
  ui.pushButton("No");  // "Desea imprimir Comprobante ?"
  auto voucher = form->postSelection("", D(2024, 2, 1));
  ASSERT_TRUE(voucher);
  EXPECT_EQ(*voucher, "00000001");

  const auto moves = movementsOf(kind(), "T001");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].sldAcum, N("1000.00"));
  EXPECT_EQ(moves[1].sldAcum, N("600.00"));
  EXPECT_EQ(moves[1].monto, N("-400.00"));
  // Both the voucher field and the cheque field begin with the kind's prefixed voucher, "IN
  // 00000001" or "EG 00000001".
  EXPECT_EQ(moves[1].comproba.substr(0, 11), c.voucher);
  EXPECT_EQ(moves[1].numChe.substr(0, 11), c.voucher);
  EXPECT_EQ(moves[1].detalle.substr(0, 15), "Pago a la fecha");
  EXPECT_EQ(moves[1].emision, D(2024, 2, 1));

  const Accumulator acc = accumulatorOf(kind(), "T001");
  EXPECT_EQ(acc.debito, N(c.debito));
  EXPECT_EQ(acc.credito, N(c.credito));
  EXPECT_EQ(acc.saldo, N(c.saldo));
  // The statement shows the stored 600.00 as 600.00 for clients and as -600.00 for suppliers.
  EXPECT_EQ(shownBalance(kind(), moves[1].sldAcum), N(c.shownSaldo));

  // After posting, the open list is refreshed: the invoice stays open with 600.00 still due, the
  // selection is cleared, and the sequence and the form's voucher move on to 00000002.
  ASSERT_EQ(form->summary().open.size(), 1u);
  EXPECT_EQ(form->summary().open[0].value, N("1000.00"));
  EXPECT_EQ(form->summary().open[0].balance, N("600.00"));
  EXPECT_TRUE(form->selection().empty());
  EXPECT_EQ(sequenceNumber(kind().sequence), "00000002");
  EXPECT_EQ(form->voucherNumber(), "00000002");
}

// Two invoices paid in full under one voucher give four movements. Both payments share the
// voucher, the final balance is 0, no document stays open and the sequence advances by only one.
TEST_P(ReceiptByKind, TwoDocumentsOneVoucher) {
  addCounterparty(kind(), "T002", "TERCERO DOS");
  postInvoice(kind(), "T002", "00000010", "300.00", D(2024, 1, 5));
  postInvoice(kind(), "T002", "00000011", "200.00", D(2024, 1, 6));
  auto form = openForm("T002");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->selectDocuments({0, 1}, D(2024, 2, 1)), 2);
  // A row that is already selected is not added again, so the count is 0.
  EXPECT_EQ(form->selectDocuments({0}, D(2024, 2, 1)), 0);  // already selected
  EXPECT_EQ(form->selection().amountsTotal(), N("500.00"));
  ui.pushButton("No");
  ASSERT_TRUE(form->postSelection("Abono total", D(2024, 2, 2)));

  const auto moves = movementsOf(kind(), "T002");
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[1].comproba, moves[3].comproba);
  EXPECT_EQ(moves[1].comproba.substr(0, 11), GetParam().voucher);
  EXPECT_EQ(moves[3].sldAcum, N("0.00"));
  EXPECT_TRUE(form->summary().open.empty());
  EXPECT_EQ(sequenceNumber(kind().sequence), "00000002");  // advanced once
  EXPECT_EQ(accumulatorOf(kind(), "T002").saldo, N("0.00"));
}

// With no open documents nothing can be selected. Posting returns no voucher, writes no movement
// and leaves the sequence at 00000001.
TEST_P(ReceiptByKind, NothingSelectedPostsNothing) {
  addCounterparty(kind(), "T003", "SIN MOVIMIENTO");
  auto form = openForm("T003");
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->summary().open.empty());
  EXPECT_EQ(form->selectDocuments({0}, D(2024, 2, 1)), 0);
  EXPECT_FALSE(form->postSelection("", D(2024, 2, 1)));
  EXPECT_TRUE(movementsOf(kind(), "T003").empty());
  EXPECT_EQ(sequenceNumber(kind().sequence), "00000001");
}

// Each instance is named after its department, CLIE or PROV.
INSTANTIATE_TEST_SUITE_P(Kinds, ReceiptByKind,
                         ::testing::Values(KindCase{"CLIE", "IN 00000001", "1000.00", "400.00", "600.00", "600.00"},
                                           KindCase{"PROV", "EG 00000001", "400.00", "1000.00", "-600.00", "-600.00"}),
                         [](const auto& info) { return std::string(info.param.dpto); });

// For suppliers the shown balance and debit are the stored values negated, while the credit is
// shown as stored. For clients the debit is shown as stored and the credit negated.
TEST_F(AccountsTest, SupplierBalanceReadsPositive) {
  const AccountKind& prov = supplierAccounts();
  EXPECT_EQ(shownBalance(prov, N("-600.00")), N("600.00"));
  EXPECT_EQ(shownDebit(prov, N("-400.00")), N("400.00"));
  EXPECT_EQ(shownCredit(prov, N("1000.00")), N("1000.00"));
  EXPECT_EQ(shownDebit(clientAccounts(), N("1000.00")), N("1000.00"));
  EXPECT_EQ(shownCredit(clientAccounts(), N("-400.00")), N("400.00"));
}

// Applying the receipt to a "CH" document writes a movement whose detail is the deposit text. Its
// type and number are split out of "CH 00000077".
TEST_F(AccountsTest, ChequeDocumentReceiptSaysDeposit) {
  addCounterparty(clientAccounts(), "C1", "CLIENTE");
  ReceiptRequest r{"C1", {{"CH 00000077", N("0"), N("50.00"), D(2024, 3, 1), ""}}, "texto", D(2024, 3, 1)};
  auto voucher = postReceipt(*s, clientAccounts(), r);
  ASSERT_TRUE(voucher);
  const auto moves = movementsOf(clientAccounts(), "C1");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(datastore::trimRight(moves[0].detalle), "Consignación del día");
  EXPECT_EQ(moves[0].tip, "CH");
  EXPECT_EQ(moves[0].numero, "00000077");
}

// Opening a form creates the payment selection file under the company's terminal folder, even for
// an unregistered code. Setting an amount on row 0 of the still-empty selection fails.
TEST_F(AccountsTest, PaymentSelectionFileLivesInTerminalFolder) {
  auto reg = CounterpartyRegister::open(*s, clientAccounts());
  ASSERT_TRUE(reg);
  {
    auto form = AccountForm::open(*s, clientAccounts(), "X", reg->movements());
    ASSERT_TRUE(form);
    EXPECT_TRUE(std::filesystem::exists(dir() / "EMP00001" / "TERMINAL.001" / "OrvBufPg.dbf"));
    EXPECT_FALSE((*form)->selection().setAmount(0, N("0")));
  }
}

}  // namespace
}  // namespace orv::accounts::testing
