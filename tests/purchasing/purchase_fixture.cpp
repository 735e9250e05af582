// The purchase tests' fixture.
#include "purchase_fixture.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_register.h"
#include "inventory/logic/vat_rates.h"
#include "purchasing/logic/purchase_functions.h"
#include "tables/work_area.h"

namespace orv::purchasing::testing {

using expr::Value;

PurchaseTest::PurchaseTest() {
  registerPurchaseFunctions(*s);
  inventory::setRates(rt, {N("16"), N("8"), N("0"), N("0")});
}

PurchaseTest::~PurchaseTest() {
  setScreenPurchase(*s, nullptr);
  invoice.reset();
  s->held.clear();
}

void PurchaseTest::addSupplier(const std::string& code, const std::string& name, int days) {
  auto reg = accounts::CounterpartyRegister::open(*s, accounts::supplierAccounts());
  ASSERT_TRUE(reg);
  reg->prepareForm('N');
  rt.vars().set("MCODIGO", Value(code));
  rt.vars().set("MEMPRESA", Value(name));
  rt.vars().set("MNIT", Value(std::string("800") + code));
  rt.vars().set("MCIUDAD", Value(std::string("CALI")));
  rt.vars().set("MDIAS", Value(expr::Number::fromInt(days)));
  ASSERT_TRUE(reg->save('N')) << (ui.log().empty() ? "" : ui.log().back());
}

void PurchaseTest::addClassProduct(const std::string& code, const std::string& name, const std::string& vatClass,
                                   const char* vat) {
  {
    inventory::OpenedTable lines(*s, "ORVLINEA", "ORVLINEX", "Line", true);
    ASSERT_TRUE(lines.isOpen());
    lines.area().goTop();
    if (lines.area().eof()) {
      lines.area().appendBlank();
      lines.area().put("ORDL", Value(std::string("001")));
      lines.area().put("DESCRIP", Value(std::string("GENERAL")));
      lines.area().commit();
    }
  }
  auto reg = inventory::ProductRegister::open(*s);
  ASSERT_TRUE(reg);
  reg->prepareCard('N');
  rt.vars().set("MNO_PARTE", Value(code));
  rt.vars().set("MDESCRIP", Value(name));
  rt.vars().set("MCIVA", Value(vatClass));
  rt.vars().set("MIVA", Value(N(vat)));
  rt.vars().set("MUNIDAD", Value(std::string("UND")));
  rt.vars().set("MPRECIO_A", Value(N("100")));
  ASSERT_TRUE(reg->save('N')) << (ui.log().empty() ? "" : ui.log().back());
}

void PurchaseTest::stockUp(const std::string& code, const char* quantity, const char* cost, const char* bod) {
  inventory::testing::Move m{"IE", code.c_str(), quantity, cost, bod, D(2024, 1, 5), "00000001"};
  post({m});
}

PurchaseInvoice& PurchaseTest::openPurchase() {
  setScreenPurchase(*s, nullptr);
  invoice.reset();
  invoice = PurchaseInvoice::open(*s, true);
  EXPECT_TRUE(invoice) << (ui.log().empty() ? "" : ui.log().back());
  setScreenPurchase(*s, invoice.get());
  return *invoice;
}

void PurchaseTest::header(const std::string& number, const std::string& supplier, expr::Date date, bool credit,
                          const char* d1, const char* d2, const char* d3) {
  PurchaseInvoice& inv = *invoice;
  setVar("MNUMERO", Value(number));
  ASSERT_TRUE(inv.numberLeft());
  setVar("MEMISION", Value(date));
  ASSERT_TRUE(inv.dateLeft());
  setVar("MCODIGO", Value(supplier));
  ASSERT_TRUE(inv.BUSCACLAVE()) << supplier;
  inv.paymentChosen(credit ? kCreditLabel : kCashLabel);
  setVar("MDESC1", Value(N(d1)));
  setVar("MDESC2", Value(N(d2)));
  setVar("MDESC3", Value(N(d3)));
  inv.discountLeft();
}

std::uint32_t PurchaseTest::line(const std::string& product, const char* quantity, const char* cost, const char* bod) {
  PurchaseInvoice& inv = *invoice;
  if (!inv.entry().beginNew()) ADD_FAILURE() << "Incluir refused";
  setVar("MNO_PARTE", Value(product));
  if (!inv.productLeft()) ADD_FAILURE() << "product " << product;
  setVar("MBOD", Value(std::string(bod)));
  setVar("MCANTIDAD", Value(N(quantity)));
  setVar("MPRECI_UNI", Value(N(cost)));
  inventory::LineEntry::SaveOutcome out = inv.entry().save();
  if (!out.saved) ADD_FAILURE() << "line " << product << ": " << (ui.log().empty() ? "" : ui.log().back());
  return out.recno;
}

std::vector<Header> PurchaseTest::headers() {
  inventory::OpenedTable t(*s, "ORVTRCMP", "ORVTRCMX", "RdCm", true);
  std::vector<Header> out;
  if (!t.isOpen()) return out;
  tables::WorkArea& a = t.area();
  a.setOrder(0);
  using accounts::dateOf;
  using accounts::numberOf;
  using accounts::textOf;
  for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
    if (a.deleted()) continue;
    Header h;
    h.numero = datastore::trimRight(textOf(a, "NUMERO"));
    h.tipo = textOf(a, "TIPO");
    h.proveed = datastore::trimRight(textOf(a, "PROVEED"));
    h.observac = datastore::trimRight(textOf(a, "OBSERVAC"));
    h.emision = dateOf(a, "EMISION");
    h.vence = dateOf(a, "VENCE");
    h.dias = numberOf(a, "DIAS");
    h.total = numberOf(a, "TOTAL_CMP");
    h.iva = numberOf(a, "IVA");
    h.base = numberOf(a, "BASE");
    h.desc1 = numberOf(a, "DESC1");
    h.desc2 = numberOf(a, "DESC2");
    h.desc3 = numberOf(a, "DESC3");
    const char* cls[4] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) {
      h.ibase[k] = numberOf(a, std::string("IBASE_") + cls[k]);
      h.tiva[k] = numberOf(a, std::string("TIVA_") + cls[k]);
    }
    out.push_back(h);
  }
  return out;
}

std::vector<SupplierPrice> PurchaseTest::prices() {
  inventory::OpenedTable t(*s, "ORVPRPRV", "ORVPRPVX", "RdPp", true);
  std::vector<SupplierPrice> out;
  if (!t.isOpen()) return out;
  tables::WorkArea& a = t.area();
  t.setOrder("ProvProd");
  using accounts::textOf;
  for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
    SupplierPrice p;
    p.provCli = datastore::trimRight(textOf(a, "PROV_CLI"));
    p.noParte = datastore::trimRight(textOf(a, "NO_PARTE"));
    p.empresa = datastore::trimRight(textOf(a, "EMPRESA"));
    p.tip = textOf(a, "TIP");
    p.numero = datastore::trimRight(textOf(a, "NUMERO"));
    p.emision = accounts::dateOf(a, "EMISION");
    p.cantidad = accounts::numberOf(a, "CANTIDAD");
    p.costoUni = accounts::numberOf(a, "COSTO_UNI");
    out.push_back(p);
  }
  return out;
}

std::vector<Payable> PurchaseTest::payables(const std::string& supplier) {
  accounts::AccountTables t(*s, accounts::supplierAccounts(), true);
  std::vector<Payable> out;
  if (!t.isOpen()) return out;
  tables::WorkArea& a = t.movements();
  a.setScope(Value(accounts::codeKey(supplier)), Value(accounts::codeKey(supplier)));
  for (const accounts::Movement& m : accounts::readShownMovements(a))
    out.push_back({m.tip, datastore::trimRight(m.numero), datastore::trimRight(m.detalle),
                   datastore::trimRight(m.comproba), m.emision, m.vence, m.monto, m.sldAcum});
  return out;
}

PurchaseTest::Balance PurchaseTest::balance(const std::string& supplier) {
  accounts::AccountTables t(*s, accounts::supplierAccounts(), true);
  Balance out;
  if (!t.isOpen() || !t.findAccumulator(supplier)) return out;
  out.found = true;
  out.debito = accounts::numberOf(t.accumulators(), "DEBITO");
  out.credito = accounts::numberOf(t.accumulators(), "CREDITO");
  out.saldo = accounts::numberOf(t.accumulators(), "SALDO");
  return out;
}

}  // namespace orv::purchasing::testing
