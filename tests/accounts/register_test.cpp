// The counterparty register: saving with the accumulator row, the
// duplicate-code check per kind, the guarded deletion, the order switch,
// the search, and the print actions while no dispatcher exists.
#include <gtest/gtest.h>

#include "accounts/logic/list_helpers.h"
#include "accounts/logic/print_actions.h"
#include "accounts_fixture.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::accounts::testing {
namespace {

using datastore::trimRight;

// Returns the trimmed text of a runtime variable, or an empty string when the variable is absent
// or not text.
std::string var(expr::Runtime& rt, const char* name) {
  const expr::Value* v = rt.vars().find(name);
  return v && v->isText() ? trimRight(v->text()) : std::string();
}

// The lowercase code is stored uppercase and padded to eight characters ("CLI1    "). The
// accumulator row exists only under the client kind. Opening the register sets the runtime
// variables checked below.
TEST_F(AccountsTest, SavingCreatesTheAccumulatorRowWithTheCounterparty) {
  addCounterparty(clientAccounts(), "cli1", "CLIENTE UNO");
  const Accumulator acc = accumulatorOf(clientAccounts(), "CLI1");
  EXPECT_TRUE(acc.found);
  EXPECT_EQ(acc.saldo, N("0"));
  EXPECT_FALSE(accumulatorOf(supplierAccounts(), "CLI1").found);
  auto reg = CounterpartyRegister::open(*s, clientAccounts());
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->currentCode(), "CLI1    ");
  EXPECT_EQ(var(rt, "MPRECIO"), "A");
  EXPECT_EQ(var(rt, "MDPTO"), "CLIE");
  EXPECT_EQ(var(rt, "CFUNCION"), "VENTAS001");
  EXPECT_FALSE(var(rt, "CALICLIE").empty());
}

// The supplier form starts with an empty price list. Even after MPRECIO is set to "B", the saved
// row keeps PRECIO empty and DPTO set to PROV.
TEST_F(AccountsTest, SupplierAlwaysSavedWithoutPriceList) {
  auto reg = CounterpartyRegister::open(*s, supplierAccounts());
  ASSERT_TRUE(reg);
  reg->prepareForm('N');
  EXPECT_EQ(var(rt, "MPRECIO"), "");
  rt.vars().set("MCODIGO", expr::Value("PRV1"));
  rt.vars().set("MPRECIO", expr::Value("B"));
  ASSERT_TRUE(reg->save('N'));
  EXPECT_EQ(trimRight(textOf(reg->counterparties(), "PRECIO")), "");
  EXPECT_EQ(trimRight(textOf(reg->counterparties(), "DPTO")), "PROV");
  EXPECT_EQ(reg->formTitle('M'), "Ficha de Proveedor -   -  PRV1");
  EXPECT_EQ(reg->formTitle('N'), "Creación de Ficha");
}

// The same code under the supplier kind does not block the client code, but a second client "DUP1"
// is refused. The check ignores case ("dup1"), refuses an empty code and runs again on save. In
// 'M' mode the row's own code passes.
TEST_F(AccountsTest, DuplicateCodeRefusedOnlyWithinItsKind) {
  addCounterparty(clientAccounts(), "DUP1", "CLIENTE");
  addCounterparty(supplierAccounts(), "DUP1", "PROVEEDOR CON EL MISMO CODIGO");
  auto reg = CounterpartyRegister::open(*s, clientAccounts());
  ASSERT_TRUE(reg);
  reg->prepareForm('N');
  ui.clearLog();
  EXPECT_FALSE(reg->validateCode("dup1"));
  EXPECT_TRUE(ui.logContains("message|Atención.....!!!|Código ya existe"));
  EXPECT_FALSE(reg->validateCode(""));
  EXPECT_TRUE(reg->validateCode("DUP2"));
  rt.vars().set("MCODIGO", expr::Value("DUP1"));
  EXPECT_FALSE(reg->save('N'));  // checked again when saving
  // Modifying the row itself keeps its own code.
  reg->prepareForm('M');
  EXPECT_TRUE(reg->validateCode("DUP1"));
  rt.vars().set("MEMPRESA", expr::Value("CLIENTE CAMBIADO"));
  EXPECT_TRUE(reg->save('M'));
  EXPECT_EQ(trimRight(textOf(reg->counterparties(), "EMPRESA")), "CLIENTE CAMBIADO");
}

// Saving in 'M' mode recreates the dropped accumulator row.
TEST_F(AccountsTest, ModifyingRecreatesAMissingAccumulatorRow) {
  addCounterparty(clientAccounts(), "ACC1", "SIN FILA");
  dropAccumulator(clientAccounts(), "ACC1");
  auto reg = CounterpartyRegister::open(*s, clientAccounts());
  ASSERT_TRUE(reg);
  reg->prepareForm('M');
  ASSERT_TRUE(reg->save('M'));
  EXPECT_TRUE(accumulatorOf(clientAccounts(), "ACC1").found);
}

// A code with movements cannot be deleted: a message is shown and its accumulator stays. A code
// without movements is deleted only after "Si", which also removes its accumulator, and a search
// then no longer finds it.
TEST_F(AccountsTest, DeletionGuardedByMovements) {
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "DEL1", "CON MOVIMIENTOS");
  addCounterparty(k, "DEL2", "SIN MOVIMIENTOS");
  postInvoice(k, "DEL1", "00000001", "10.00", D(2024, 1, 1));
  auto reg = CounterpartyRegister::open(*s, k);
  ASSERT_TRUE(reg);
  ASSERT_TRUE(reg->search("Código", "DEL1"));
  ui.clearLog();
  EXPECT_FALSE(reg->remove());
  EXPECT_TRUE(ui.logContains("message|Atención.....!!!|" + std::string(kHasMovements)));
  EXPECT_TRUE(accumulatorOf(k, "DEL1").found);

  ASSERT_TRUE(reg->search("Código", "DEL2"));
  ui.pushButton("No");
  EXPECT_FALSE(reg->remove());
  EXPECT_TRUE(accumulatorOf(k, "DEL2").found);
  ui.pushButton("Si");
  EXPECT_TRUE(reg->remove());
  EXPECT_FALSE(accumulatorOf(k, "DEL2").found);
  EXPECT_FALSE(reg->search("Código", "DEL2"));
  EXPECT_TRUE(reg->search("Código", "DEL1"));
}

struct SearchCase {
  const char* name;
  const char* label;
  const char* text;
  // When this is "", the search fails and the current row stays on S2.
  const char* found;  // code of the row found, "" when none (the row stays)
};

class SearchTest : public AccountsTest, public ::testing::WithParamInterface<SearchCase> {};

// Each search starts from S2. "espiga" matches S2 itself, "droguería" matches "Droguería" ignoring
// case, and "clavo" is found only by wrapping to the top, so it lands on S1. An unknown label
// finds nothing.
TEST_P(SearchTest, FindsFromCurrentRowAndWraps) {
  const SearchCase& c = GetParam();
  const AccountKind& k = clientAccounts();
  addCounterparty(k, "S1", "FERRETERÍA EL CLAVO");
  addCounterparty(k, "S2", "PANADERÍA LA ESPIGA");
  addCounterparty(k, "S3", "Droguería Central");
  auto reg = CounterpartyRegister::open(*s, k);
  ASSERT_TRUE(reg);
  ASSERT_TRUE(reg->search("Código", "S2"));  // start on the second row
  const bool found = reg->search(c.label, c.text);
  EXPECT_EQ(found, std::string(c.found) != "");
  EXPECT_EQ(trimRight(reg->currentCode()), std::string(*c.found ? c.found : "S2"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchTest,
                         ::testing::Values(SearchCase{"EmptyFindsCurrent", "Nombre", "", "S2"},
                                           SearchCase{"ContainsAnyCase", "Nombre", "espiga", "S2"},
                                           SearchCase{"AccentedAnyCase", "Nombre", "droguería", "S3"},
                                           SearchCase{"WrapsToTop", "Nombre", "clavo", "S1"},
                                           SearchCase{"NoMatchStays", "Nombre", "ZAPATERIA", ""},
                                           SearchCase{"UnknownLabel", "Ciudad", "X", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// orderForLabel maps a label to an order number per department and returns 0 for a label it does
// not know. setOrder keeps the current record. Under the Empresa order, Z9 ("AAA…") is first;
// under Código, A1 is first.
TEST_F(AccountsTest, OrderSwitchKeepsTheRecord) {
  EXPECT_EQ(orderForLabel("CLIE", "Código"), 1);
  EXPECT_EQ(orderForLabel("PROV", "Empresa"), 2);
  EXPECT_EQ(orderForLabel("CLIE", "Representante"), 3);
  EXPECT_EQ(orderForLabel("INVE", "Descripción"), 2);
  EXPECT_EQ(orderForLabel("INVE", "Representante"), 0);
  addCounterparty(clientAccounts(), "Z9", "AAA PRIMERO EN NOMBRE");
  addCounterparty(clientAccounts(), "A1", "ZZZ ULTIMO EN NOMBRE");
  auto reg = CounterpartyRegister::open(*s, clientAccounts());
  ASSERT_TRUE(reg);
  ASSERT_TRUE(reg->search("Código", "Z9"));
  EXPECT_EQ(reg->setOrder("Empresa"), 2);
  EXPECT_EQ(trimRight(reg->currentCode()), "Z9");
  reg->counterparties().goTop();
  EXPECT_EQ(trimRight(reg->currentCode()), "Z9");
  EXPECT_EQ(reg->setOrder("Código"), 1);
  reg->counterparties().goTop();
  EXPECT_EQ(trimRight(reg->currentCode()), "A1");
}

// Without a CENTROIMPR function, the print action fails and logs "NO encontrada". Once one is
// registered, it receives the action code as its first argument, and its true result is returned.
// For these sample vouchers, the FC, FE, CE and CC ones do not print a voucher and the others do.
TEST_F(AccountsTest, PrintActionWithoutDispatcherSaysNotFound) {
  ui.clearLog();
  EXPECT_FALSE(runPrintAction(*s, "11001"));
  EXPECT_TRUE(ui.logContains("NO encontrada"));
  std::string seen;
  rt.functions().add("CENTROIMPR", [&](expr::Runtime&, std::vector<expr::Value>& a) {
    seen = a.at(0).text();
    return expr::Value(true);  // printed
  });
  EXPECT_TRUE(runPrintAction(*s, "11008"));
  EXPECT_EQ(seen, "11008");
  for (const char* comproba : {"FC00000001", "FE00000002", "CE00000003", "CC00000004"})
    EXPECT_FALSE(printsVoucher(comproba)) << comproba;
  for (const char* comproba : {"IN 00000001", "EG 00000002", "NDN1", "NCN1", "DEPOSITO", "CH00000009"})
    EXPECT_TRUE(printsVoucher(comproba)) << comproba;
}

// Each routine must be callable by name from scripts. ACTFILECLI applies 40 to the 90.00 invoice,
// returns voucher 00000001 and leaves the accumulator saldo at 50.00.
TEST_F(AccountsTest, RoutinesRegisteredByName) {
  for (const char* name : {"SUMMOVI", "ACTFILECLI", "GRABAOTRMOVS", "DELPAGADOS", "ACTUSLDCLI", "ACTUSALDOS",
                           "RECALSALDO", "DATADICCLI", "GRABACLI", "BORRAFICHA", "COMBO1INDEX", "BUSCA2"})
    EXPECT_TRUE(rt.functions().contains(name)) << name;
  addCounterparty(clientAccounts(), "RUN1", "DESDE GUION");
  postInvoice(clientAccounts(), "RUN1", "00000001", "90.00", D(2024, 1, 1));
  expr::Value voucher = rt.evaluate("ACTFILECLI(\"CLIE\", \"RUN1\", {{\"FC 00000001\", 40}}, \"\", CTOD(\"01-02-2024\"))");
  ASSERT_TRUE(voucher.isText());
  EXPECT_EQ(voucher.text(), "00000001");
  EXPECT_EQ(accumulatorOf(clientAccounts(), "RUN1").saldo, N("50.00"));
  EXPECT_TRUE(rt.evaluate("ACTUSALDOS(\"CLIE\")").logical());
}

}  // namespace
}  // namespace orv::accounts::testing
