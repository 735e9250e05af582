// Documents of an account: notes applied to existing and to new documents,
// documents that sum to zero, the purge of paid documents, the date range
// of the statement.
#include <gtest/gtest.h>

#include "accounts/logic/account_form.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/other_movements.h"
#include "accounts/logic/recalculation.h"
#include "accounts/logic/statement_range.h"
#include "accounts_fixture.h"
#include "datastore/logic/text_util.h"

namespace orv::accounts::testing {
namespace {

using datastore::trimRight;

class DocumentsTest : public AccountsTest {
 protected:
  std::unique_ptr<AccountForm> openForm(const AccountKind& kind, const std::string& code) {
    reg = CounterpartyRegister::open(*s, kind);
    auto form = AccountForm::open(*s, kind, code, reg->movements());
    EXPECT_TRUE(form);
    return form ? std::move(*form) : nullptr;
  }
  OtherMovement note(OtherKind k, const char* number, const char* appliesTo, const char* value) {
    OtherMovement m;
    m.kind = k;
    m.noteNumber = number;
    m.appliesTo = appliesTo;
    m.emision = "15-02-2024";
    m.vence = "15-03-2024";
    m.value = N(value);
    return m;
  }
  std::unique_ptr<CounterpartyRegister> reg;
};

struct NoteCase {
  const char* name;
  const char* dpto;
  OtherKind kind;
  const char* appliesTo;
  const char* tip;      // of the movement written
  const char* numero;
  const char* monto;
  const char* comproba;
  std::size_t openDocuments;  // after the note
  const char* debito;   // accumulator after invoice 1 000.00 and the note
  const char* credito;
};

class NoteTest : public DocumentsTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(NoteTest, AppliesAsTheKindSays) {
  const NoteCase& c = GetParam();
  const AccountKind& kind = kindOf(c.dpto);
  addCounterparty(kind, "N1", "NOTAS");
  postInvoice(kind, "N1", "00000001", "1000.00", D(2024, 1, 10));
  auto form = openForm(kind, "N1");
  ASSERT_TRUE(form);
  ASSERT_TRUE(form->postOther(note(c.kind, "N0000005", c.appliesTo, "50.00")));
  const auto moves = movementsOf(kind, "N1");
  ASSERT_EQ(moves.size(), 2u);
  const Movement* m = nullptr;
  for (const Movement& x : moves)
    if (trimRight(x.comproba) == c.comproba) m = &x;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tip, c.tip);
  EXPECT_EQ(trimRight(m->numero), c.numero);
  EXPECT_EQ(m->monto, N(c.monto));
  EXPECT_EQ(trimRight(m->comproba), c.comproba);
  EXPECT_EQ(trimRight(m->numChe), c.comproba);
  EXPECT_EQ(trimRight(m->detalle), "Registro a la fecha");
  EXPECT_EQ(m->emision, D(2024, 2, 15));
  EXPECT_EQ(m->vence, D(2024, 3, 15));
  EXPECT_EQ(form->summary().open.size(), c.openDocuments);
  EXPECT_EQ(moves.back().sldAcum, N("1000.00") + N(c.monto));
  const Accumulator acc = accumulatorOf(kind, "N1");
  EXPECT_EQ(acc.debito, N(c.debito));
  EXPECT_EQ(acc.credito, N(c.credito));
  EXPECT_EQ(acc.saldo, N(c.debito) - N(c.credito));
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteTest,
    ::testing::Values(
        NoteCase{"DebitOnInvoice", "CLIE", OtherKind::DebitNote, "FC00000001", "FC", "00000001", "50.00",
                 "NDN0000005", 1, "1050.00", "0.00"},
        NoteCase{"DebitOnUnknown", "CLIE", OtherKind::DebitNote, "X123", "ND", "X123", "50.00", "NDN0000005", 2,
                 "1050.00", "0.00"},
        NoteCase{"CreditOnInvoice", "CLIE", OtherKind::CreditNote, "fc00000001", "FC", "00000001", "-50.00",
                 "NCN0000005", 1, "1000.00", "50.00"},
        NoteCase{"ExtraInvoiceNew", "CLIE", OtherKind::ExtraInvoice, "ZZ9", "FC", "ZZ9", "50.00", "FCN0000005", 2,
                 "1050.00", "0.00"},
        NoteCase{"SupplierDebitOnInvoice", "PROV", OtherKind::DebitNote, "CC00000001", "CC", "00000001", "50.00",
                 "NDN0000005", 1, "0.00", "1050.00"},
        NoteCase{"SupplierCreditNew", "PROV", OtherKind::CreditNote, "A1", "NC", "A1", "-50.00", "NCN0000005", 2,
                 "50.00", "1000.00"},
        NoteCase{"SupplierExtraInvoice", "PROV", OtherKind::ExtraInvoice, "Q7", "CC", "Q7", "50.00", "CCN0000005",
                 2, "0.00", "1050.00"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IncompleteCase {
  const char* name;
  const char* number;
  const char* appliesTo;
  const char* emision;
  const char* value;
};

class IncompleteTest : public DocumentsTest, public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(IncompleteTest, NothingPosted) {
  const IncompleteCase& c = GetParam();
  addCounterparty(clientAccounts(), "I1", "INCOMPLETO");
  auto form = openForm(clientAccounts(), "I1");
  ASSERT_TRUE(form);
  OtherMovement m = note(OtherKind::DebitNote, c.number, c.appliesTo, c.value);
  m.emision = c.emision;
  ui.clearLog();
  EXPECT_FALSE(form->postOther(m));
  EXPECT_TRUE(ui.logContains(kIncompleteTitle));
  EXPECT_TRUE(ui.logContains("Datos incompletos:"));
  EXPECT_TRUE(movementsOf(clientAccounts(), "I1").empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, IncompleteTest,
                         ::testing::Values(IncompleteCase{"NoNumber", "", "X1", "15-02-2024", "10.00"},
                                           IncompleteCase{"NoAppliesTo", "N1", "  ", "15-02-2024", "10.00"},
                                           IncompleteCase{"BadDate", "N1", "X1", "31-02-2024", "10.00"},
                                           IncompleteCase{"EmptyDate", "N1", "X1", "  -  -    ", "10.00"},
                                           IncompleteCase{"ZeroValue", "N1", "X1", "15-02-2024", "0.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentsTest, ZeroSumDocumentLeavesOpenListButStaysUntilPurged) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "Z1", "PAGADO");
  postInvoice(k, "Z1", "00000001", "1000.00", D(2024, 1, 10));
  postInvoice(k, "Z1", "00000002", "250.00", D(2024, 1, 11));
  auto form = openForm(k, "Z1");
  ASSERT_TRUE(form);
  ASSERT_TRUE(form->postOther(note(OtherKind::CreditNote, "R1", "FC00000001", "1000.00")));
  ASSERT_EQ(form->summary().open.size(), 1u);
  EXPECT_EQ(form->summary().open[0].key, "FC00000002");
  EXPECT_EQ(form->appliesToChoices(), std::vector<std::string>{"FC00000002"});
  EXPECT_EQ(form->summary().movements, 3);

  ui.pushButton("No");
  EXPECT_EQ(form->purge(), -1);  // declined at the first question
  ui.pushButton("Si");
  ui.pushButton("No");
  EXPECT_EQ(form->purge(), -1);  // declined at the second
  EXPECT_EQ(movementsOf(k, "Z1").size(), 3u);

  ui.pushButton("Si");
  ui.pushButton("Si");
  EXPECT_EQ(form->purge(), 1);
  const auto left = movementsOf(k, "Z1");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].numero, "00000002");
  EXPECT_EQ(left[0].sldAcum, N("250.00"));  // running balances stay as they were
  Accumulator acc = accumulatorOf(k, "Z1");
  EXPECT_EQ(acc.debito, N("1250.00"));  // purged amounts stay until a recalculation
  EXPECT_EQ(acc.credito, N("1000.00"));
  EXPECT_EQ(acc.saldo, N("250.00"));
  EXPECT_TRUE(ACTUSLDCLI(*s, k, "Z1"));
  acc = accumulatorOf(k, "Z1");
  EXPECT_EQ(acc.debito, N("250.00"));
  EXPECT_EQ(acc.credito, N("0.00"));
  EXPECT_EQ(acc.saldo, N("250.00"));
  EXPECT_EQ(movementsOf(k, "Z1")[0].sldAcum, N("250.00"));
}

TEST_F(DocumentsTest, DateRangeLimitsListAndTotals) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "D1", "FECHAS");
  postInvoice(k, "D1", "00000001", "100.00", D(2024, 1, 10));
  postInvoice(k, "D1", "00000002", "200.00", D(2024, 2, 10));
  postInvoice(k, "D1", "00000003", "400.00", D(2024, 3, 10));
  auto form = openForm(k, "D1");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->rangeLabel(), "[Enero/2024 a Marzo/2024]");
  EXPECT_EQ(form->firstDate(), D(2024, 1, 10));
  EXPECT_EQ(form->lastDate(), D(2024, 3, 10));
  EXPECT_EQ(form->summary().open.size(), 3u);
  form->applyRange(D(2024, 2, 1), D(2024, 2, 29));
  EXPECT_EQ(form->rangeLabel(), "[Febrero/2024 a Febrero/2024]");
  ASSERT_EQ(form->summary().open.size(), 1u);
  EXPECT_EQ(form->summary().open[0].key, "FC00000002");
  EXPECT_EQ(form->summary().debits, N("200.00"));
  EXPECT_EQ(form->summary().movements, 1);
  EXPECT_EQ(form->summary().lastBalance, N("300.00"));
}

TEST(StatementRange, LabelsAndProposedDates) {
  EXPECT_EQ(rangeLabel(expr::Date(), expr::Date()), "[Sin movimiento]");
  EXPECT_EQ(rangeLabel(D(2023, 12, 1), D(2024, 9, 30)), "[Diciembre/2023 a Septiembre/2024]");
  const expr::Date today = D(2024, 5, 5);
  using P = std::pair<expr::Date, expr::Date>;
  EXPECT_EQ(proposedRange(expr::Date(), expr::Date(), today), (P{today, today}));
  EXPECT_EQ(proposedRange(expr::Date(), D(2024, 1, 1), today), (P{today, D(2024, 1, 1)}));
  EXPECT_EQ(proposedRange(D(2024, 1, 1), expr::Date(), today), (P{D(2024, 1, 1), D(2024, 1, 1)}));
}

}  // namespace
}  // namespace orv::accounts::testing
