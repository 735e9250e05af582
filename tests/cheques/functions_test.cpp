// The cheques' routines by name, as a script calls them headless: a series
// generated, numbered and posted against an invoice, the status of the
// drawer, the first cheque selected and deposited.
#include "accounts/logic/account_kind.h"
#include "cheques_fixture.h"

namespace orv::cheques::testing {
namespace {

using accounts::clientAccounts;

class ChequeFunctionsTest : public ChequesTest {
 protected:
  expr::Value run(const std::string& line) { return rt.evaluate(line); }
};

TEST_F(ChequeFunctionsTest, ASeriesAndADepositFromAScript) {
  addCounterparty(clientAccounts(), "CLI1", "ALMACEN UNO");
  postInvoice(clientAccounts(), "CLI1", "00000001", "900.00", D(2024, 1, 10));
  EXPECT_EQ(run("FT_MADD(CTOD(\"31-01-2024\"), 1, .T.)").date(), D(2024, 2, 29));
  EXPECT_EQ(run("SUMACOMBOBX(\"RECI\", \"CLI1\")[1]").text(), "FC 00000001  $  900.00");
  EXPECT_EQ(run("AFACCOMBO[1]").text(), "FC 00000001  $  900.00");

  run("ASERIE := GENERASERIE(900, 3, \"Banco Uno\", CTOD(\"31-01-2024\"), 1, 0, \"FC00000001\", \"CLI1\")");
  EXPECT_EQ(run("LEN(ASERIE)").number(), N("3"));
  EXPECT_EQ(run("NSUMCHE").number(), N("900.00"));
  EXPECT_EQ(run("ASERIE[3][4]").date(), D(2024, 4, 30));
  // Registering before the cheques are numbered is refused.
  EXPECT_FALSE(run("REGISTRSERIE(\"FC00000001\", 900, \"RECI\", CTOD(\"31-01-2024\"), \"Cheques\", ASERIE, \"CLI1\")")
                   .logical());
  run("ASERIE[1][2] := \"00000701\"");
  run("ASERIE[2][2] := \"00000702\"");
  run("ASERIE[3][2] := \"00000703\"");
  EXPECT_TRUE(run("GRABACHEQ(\"RECI\", CTOD(\"31-01-2024\"), \"Ch. Postfechado - Aplica a FC00000001\", "
                  "\"FC00000001\", 900, ASERIE, \"CLI1\")")
                  .logical())
      << ui.log().back();
  EXPECT_EQ(accumulatorOf(clientAccounts(), "CLI1").saldo, N("900.00"));

  run("AESTADO := SUMCHEQ(\"RECI\", \"CLI1\")");
  EXPECT_EQ(run("LEN(AESTADO[1])").number(), N("3"));
  EXPECT_EQ(run("AESTADO[3]").number(), N("900.00"));
  EXPECT_EQ(run("ORDENABRWCH(2, AESTADO[1])[1][1]").text(), "00000701");

  run("ACAND := {{.T., CTOD(\"29-02-2024\"), \"00000701\", \"BANCO UNO\", \"CH001/003\", 300, \"CLI1\"}}");
  run("ASEL := {}");
  EXPECT_EQ(run("ACTUDEPOS(ACAND, ASEL)").number(), N("300.00"));
  EXPECT_EQ(run("ACTUDEPOS(ACAND, ASEL)").number(), N("300.00"));  // marks cleared: nothing added twice
  EXPECT_EQ(run("LEN(ASEL)").number(), N("1"));
  EXPECT_EQ(run("GENERADEP(CTOD(\"29-02-2024\"), \"RECI\", ASEL)").number(), N("1"));
  EXPECT_EQ(run("GENERADEP(CTOD(\"29-02-2024\"), \"RECI\", ASEL)").number(), N("0"));
  EXPECT_EQ(accumulatorOf(clientAccounts(), "CLI1").saldo, N("600.00"));
  EXPECT_TRUE(run("ACTSLDCH(\"CLIE\", \"CLI1\")").logical());
  EXPECT_EQ(accumulatorOf(clientAccounts(), "CLI1").saldo, N("600.00"));
  EXPECT_EQ(run("DELCHEDEP(ASEL, 1)").number(), N("0.00"));
}

}  // namespace
}  // namespace orv::cheques::testing
