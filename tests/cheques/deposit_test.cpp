// Depositing cheques from the chronology: the cheques due by a date across
// two drawers whose cheques share a number, the accumulators and running
// balances of each, a stale second deposit that posts nothing, the refused
// empty date and reversed or empty ranges, a partly paid cheque, and the
// register list once everything is deposited.
#include "accounts/logic/receipts.h"
#include "accounts/logic/recalculation.h"
#include "cheques/logic/cheque_register.h"
#include "cheques/logic/chronology.h"
#include "cheques_fixture.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::cheques::testing {
namespace {

using accounts::clientAccounts;
using datastore::trimRight;

class DepositTest : public ChequesTest {
 protected:
  // CLA: 00000101 (1,000.00, due 10-05-2024) and 00000102 (1,000.00, due
  // 10-06-2024); CLB: 00000101 (500.00, due 05-05-2024).
  void SetUp() override {
    addCounterparty(clientAccounts(), "CLA", "CLIENTE A");
    addCounterparty(clientAccounts(), "CLB", "CLIENTE B");
    ASSERT_TRUE(registerSeries(receivedCheques(), series("CLA", "ANTICIPO", "2000.00", 2, D(2024, 4, 10),
                                                         D(2024, 4, 10), 101, "BANCO A")));
    ASSERT_TRUE(registerSeries(receivedCheques(), series("CLB", "ANTICIPO", "500.00", 1, D(2024, 4, 5),
                                                         D(2024, 4, 5), 101, "BANCO B")));
    ui.clearLog();
  }

  static std::vector<DepositCheque> marked(std::vector<DepositCandidate> candidates) {
    for (DepositCandidate& c : candidates) c.marked = true;
    DepositSelection sel;
    sel.accept(candidates);
    return sel.rows();
  }
};

TEST_F(DepositTest, DepositOfTheChequesDueByADateAcrossTwoDrawers) {
  auto chrono = Chronology::open(*s, receivedCheques());
  ASSERT_TRUE(chrono);
  EXPECT_EQ(chrono->count(), 3);
  EXPECT_EQ(chrono->total(), N("2500.00"));
  EXPECT_EQ(chrono->rangeLabel(), "[Mayo/2024 a Junio/2024]");
  EXPECT_EQ(chrono->currentParty(), "CLB - CLIENTE B");

  auto candidates = chrono->candidates(D(2024, 4, 1), D(2024, 5, 12));
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->size(), 2u);
  EXPECT_EQ(trimRight((*candidates)[0].code), "CLB");
  EXPECT_EQ(trimRight((*candidates)[1].code), "CLA");
  EXPECT_EQ((*candidates)[0].number, (*candidates)[1].number);
  EXPECT_EQ(trimRight((*candidates)[1].reference), "CH001/002");

  // Two cheques with one number are two cheques; accepting twice adds them once.
  DepositSelection sel;
  for (int round = 0; round < 2; ++round) {
    for (DepositCandidate& c : *candidates) c.marked = true;
    sel.accept(*candidates);
  }
  ASSERT_EQ(sel.rows().size(), 2u);
  EXPECT_EQ(sel.total(), N("1500.00"));
  EXPECT_FALSE((*candidates)[0].marked);

  const DepositOutcome out = chrono->deposit(D(2024, 5, 12), sel.rows());
  ASSERT_TRUE(out.posted);
  EXPECT_EQ(out.deposited.size(), 2u);
  EXPECT_EQ(out.total, N("1500.00"));
  EXPECT_TRUE(rt.vars().get("LSIDEPOSITO").logical());
  EXPECT_EQ(chrono->count(), 1);
  EXPECT_EQ(chrono->total(), N("1000.00"));
  EXPECT_EQ(chrono->rangeLabel(), "[Junio/2024 a Junio/2024]");

  const auto a = accumulatorOf(clientAccounts(), "CLA");
  EXPECT_EQ(a.debito, N("2000.00"));
  EXPECT_EQ(a.credito, N("1000.00"));
  EXPECT_EQ(a.saldo, N("1000.00"));
  const auto b = accumulatorOf(clientAccounts(), "CLB");
  EXPECT_EQ(b.credito, N("500.00"));
  EXPECT_EQ(b.saldo, N("0.00"));
  const auto moves = movementsOf(clientAccounts(), "CLA");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[1].numero, "00000101");
  EXPECT_EQ(moves[1].monto, N("-1000.00"));
  EXPECT_EQ(moves[1].emision, D(2024, 5, 12));
  EXPECT_EQ(moves[1].vence, D(2024, 5, 12));
  EXPECT_EQ(trimRight(moves[1].detalle), "Consignación del día");
  EXPECT_EQ(trimRight(moves[1].comproba), "DEPOSITO");
  EXPECT_EQ(trimRight(moves[1].numChe), "DEPOSITO");
  // The deposit sits before cheque 102 in "CodiNum" order: the balances after it follow.
  EXPECT_EQ(moves[1].sldAcum, N("0.00"));
  EXPECT_EQ(moves[2].sldAcum, N("1000.00"));
  const std::string posted = snapshot(clientAccounts());
  ASSERT_TRUE(accounts::ACTUSALDOS(*s, clientAccounts()));
  EXPECT_EQ(snapshot(clientAccounts()), posted);

  // The same selection again (a list left open elsewhere) deposits nothing.
  ui.clearLog();
  const DepositOutcome stale = chrono->deposit(D(2024, 5, 13), sel.rows());
  EXPECT_FALSE(stale.posted);
  EXPECT_EQ(stale.settled.size(), 2u);
  EXPECT_TRUE(ui.logContains("Los cheques seleccionados ya no tienen saldo por depositar"));
  EXPECT_EQ(snapshot(clientAccounts()), posted);
}

TEST_F(DepositTest, OnlyWhatIsStillOutstandingIsDeposited) {
  // 400.00 of CLA's cheque 102 paid on the account, then CLB's cheque
  // deposited from another list: the selection made before deposits the rest.
  accounts::ReceiptRequest r{"CLA", {{"CH 00000102", expr::Number(), N("400.00"), D(2024, 5, 1), ""}}, "", D(2024, 5, 1)};
  ASSERT_TRUE(accounts::postReceipt(*s, clientAccounts(), r));
  auto chrono = Chronology::open(*s, receivedCheques());
  ASSERT_TRUE(chrono);
  const auto all = marked(*chrono->candidates(D(2024, 1, 1), D(2024, 12, 31)));
  ASSERT_EQ(all.size(), 3u);
  ASSERT_TRUE(GENERADEP(*s, receivedCheques(), D(2024, 5, 6), {all[0]}).posted);  // CLB's, elsewhere
  ui.clearLog();
  const DepositOutcome out = chrono->deposit(D(2024, 6, 10), all);
  ASSERT_TRUE(out.posted);
  ASSERT_EQ(out.deposited.size(), 2u);
  EXPECT_EQ(out.deposited[1].balance, N("600.00"));
  EXPECT_EQ(out.total, N("1600.00"));
  EXPECT_TRUE(ui.logContains("Estos cheques ya no tenían saldo por depositar y no se depositaron: 00000101 (CLB)."));
  EXPECT_EQ(accumulatorOf(clientAccounts(), "CLA").saldo, N("0.00"));
  EXPECT_EQ(accumulatorOf(clientAccounts(), "CLB").saldo, N("0.00"));
  EXPECT_EQ(chrono->count(), 0);
  EXPECT_EQ(chrono->rangeLabel(), "[Sin movimiento]");

  // Nobody has cheques outstanding any more: the register list is empty.
  chrono.reset();
  auto reg = ChequeRegister::open(*s, receivedCheques());
  ASSERT_TRUE(reg);
  reg->summary().goTop();
  EXPECT_TRUE(reg->summary().eof());
}

TEST_F(DepositTest, RefusedDatesAndRanges) {
  auto chrono = Chronology::open(*s, receivedCheques());
  ASSERT_TRUE(chrono);
  const std::string before = snapshot(clientAccounts());
  EXPECT_FALSE(chrono->candidates(D(2024, 6, 1), D(2024, 5, 1)));
  EXPECT_TRUE(ui.logContains("La segunda fecha debe ser igual o mayor que la primera."));
  ui.clearLog();
  EXPECT_FALSE(chrono->candidates(D(2024, 7, 1), D(2024, 7, 31)));
  EXPECT_TRUE(ui.logContains("No hay cheques para depositar en las fechas indicadas."));
  ui.clearLog();
  const auto all = marked(*chrono->candidates(D(2024, 5, 1), D(2024, 5, 31)));
  EXPECT_FALSE(chrono->deposit(expr::Date(), all).posted);
  EXPECT_TRUE(ui.logContains("Debe digitar la fecha del depósito."));
  EXPECT_EQ(snapshot(clientAccounts()), before);
  EXPECT_EQ(chrono->count(), 3);

  // The list's range shows only the cheques due in it; the deposit range is its own.
  chrono->applyRange(D(2024, 6, 1), D(2024, 6, 30));
  EXPECT_EQ(chrono->count(), 1);
  EXPECT_EQ(chrono->rangeLabel(), "[Junio/2024 a Junio/2024]");
  EXPECT_EQ(chrono->candidates(D(2024, 5, 1), D(2024, 5, 31))->size(), 2u);
  EXPECT_EQ(chrono->count(), 1);

  // FILTRADEP's proposal rules.
  const expr::Date today = D(2024, 5, 20);
  EXPECT_EQ(depositRangeProposal(expr::Date(), expr::Date(), today), std::make_pair(today, today));
  EXPECT_EQ(depositRangeProposal(expr::Date(), D(2024, 6, 1), today), std::make_pair(today, D(2024, 6, 1)));
  EXPECT_EQ(depositRangeProposal(D(2024, 5, 1), expr::Date(), today), std::make_pair(D(2024, 5, 1), D(2024, 5, 1)));
  EXPECT_EQ(depositRangeProposal(D(2024, 6, 1), today, today), std::make_pair(today, today));
}

}  // namespace
}  // namespace orv::cheques::testing
