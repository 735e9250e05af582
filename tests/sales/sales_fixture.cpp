// The sales tests' fixture.
#include "sales_fixture.h"

#include "accounts/logic/account_tables.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/product_register.h"
#include "inventory/logic/vat_rates.h"
#include "sales/logic/sales_functions.h"
#include "tables/work_area.h"

namespace orv::sales::testing {

using expr::Value;

// Runs after the base fixture has built the runtime and session. It gives classes A to D the VAT
// rates 16, 8, 0 and 0.
SalesTest::SalesTest() {
  registerSalesFunctions(*s);
  inventory::setRates(rt, {N("16"), N("8"), N("0"), N("0")});
}

SalesTest::~SalesTest() {
  // The invoice is detached from the session before it is freed, so the session never holds a
  // pointer to a released invoice.
  setScreenInvoice(*s, nullptr);
  invoice.reset();
  s->held.clear();
}

// Saves a client through the counterparty register's 'N' form. Its fields are filled as a user
// would type them; the tax number is "900" plus the code, e.g. "900CLI001". On failure it reports
// the last UI message.
void SalesTest::addClient(const std::string& code, const std::string& name, int days, const std::string& list) {
  auto reg = accounts::CounterpartyRegister::open(*s, accounts::clientAccounts());
  ASSERT_TRUE(reg);
  reg->prepareForm('N');
  rt.vars().set("MCODIGO", Value(code));
  rt.vars().set("MEMPRESA", Value(name));
  rt.vars().set("MNIT", Value(std::string("900") + code));
  rt.vars().set("MCIUDAD", Value(std::string("BOGOTA")));
  rt.vars().set("MDIAS", Value(expr::Number::fromInt(days)));
  rt.vars().set("MPRECIO", Value(list));
  ASSERT_TRUE(reg->save('N')) << (ui.log().empty() ? "" : ui.log().back());
}

void SalesTest::addPricedProduct(const std::string& code, const std::string& name, const std::string& vatClass,
                                 const char* vat, const char* priceA, const char* priceD) {
  {
    inventory::OpenedTable lines(*s, "ORVLINEA", "ORVLINEX", "Line", true);
    ASSERT_TRUE(lines.isOpen());
    lines.area().goTop();
    // The "001 GENERAL" line is written only when the table is empty, so later products reuse it.
    if (lines.area().eof()) {
      lines.area().appendBlank();
      lines.area().put("ORDL", Value(std::string("001")));
      lines.area().put("DESCRIP", Value(std::string("GENERAL")));
      lines.area().commit();
    }
  }
  {
    // Saves the product through its card in 'N' mode, with the given VAT class, rate and list
    // prices A and D.
    auto reg = inventory::ProductRegister::open(*s);
    ASSERT_TRUE(reg);
    reg->prepareCard('N');
    rt.vars().set("MNO_PARTE", Value(code));
    rt.vars().set("MDESCRIP", Value(name));
    rt.vars().set("MCIVA", Value(vatClass));
    rt.vars().set("MIVA", Value(N(vat)));
    rt.vars().set("MUNIDAD", Value(std::string("UND")));
    rt.vars().set("MPRECIO_A", Value(N(priceA)));
    rt.vars().set("MPRECIO_D", Value(N(priceD)));
    ASSERT_TRUE(reg->save('N')) << (ui.log().empty() ? "" : ui.log().back());
  }
}

void SalesTest::stockUp(const std::string& code, const char* quantity, const char* cost, const char* bod) {
  // One inventory entry "IE" dated 5 January 2024 with document "00000001", posted through the
  // inventory fixture.
  inventory::testing::Move m{"IE", code.c_str(), quantity, cost, bod, D(2024, 1, 5), "00000001"};
  post({m});
}

// Any previous invoice is detached and released before a new one is opened; the new one is then
// made the screen's invoice.
SalesInvoice& SalesTest::openInvoice() {
  setScreenInvoice(*s, nullptr);
  invoice.reset();
  invoice = SalesInvoice::open(*s, true);
  EXPECT_TRUE(invoice) << (ui.log().empty() ? "" : ui.log().back());
  setScreenInvoice(*s, invoice.get());
  return *invoice;
}

void SalesTest::header(const std::string& client, expr::Date date, bool credit, const char* discount) {
  SalesInvoice& inv = *invoice;
  // Each value is set just before the step that reads it: date, then client lookup, payment term
  // and header discount.
  setVar("MEMISION", Value(date));
  ASSERT_TRUE(inv.dateLeft());
  setVar("MCODIGO", Value(client));
  ASSERT_TRUE(inv.clientLeft()) << client;
  inv.paymentChosen(credit ? kCreditLabel : kCashLabel);
  setVar("MDSCTO", Value(N(discount)));
  inv.discountLeft();
}

std::uint32_t SalesTest::line(const std::string& product, const char* quantity, const char* discount, const char* bod,
                              const char* price) {
  SalesInvoice& inv = *invoice;
  // A new line must be begun before its product is looked up. Each failure is recorded without
  // stopping, so the record number is returned regardless.
  if (!inv.entry().beginNew()) ADD_FAILURE() << "Incluir refused";
  setVar("MNO_PARTE", Value(product));
  if (!inv.productLeft()) ADD_FAILURE() << "product " << product;
  setVar("MBOD", Value(std::string(bod)));
  setVar("MCANTIDAD", Value(N(quantity)));
  // Without a price, the line keeps the price that productLeft set from the client's list.
  if (price) setVar("MPRECI_UNI", Value(N(price)));
  setVar("MDSCTITEM", Value(N(discount)));
  inventory::LineEntry::SaveOutcome out = inv.entry().save();
  if (!out.saved) ADD_FAILURE() << "line " << product << ": " << (ui.log().empty() ? "" : ui.log().back());
  return out.recno;
}

std::vector<Header> SalesTest::headers() {
  inventory::OpenedTable t(*s, "ORVTRVTS", "ORVTRVTX", "RdVt", true);
  std::vector<Header> out;
  if (!t.isOpen()) return out;
  tables::WorkArea& a = t.area();
  a.setOrder(0);
  using accounts::dateOf;
  using accounts::numberOf;
  using accounts::textOf;
  // Reads in record order (order 0) and skips deleted records. Only the number, client and remark
  // are trimmed.
  for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
    if (a.deleted()) continue;
    Header h;
    h.numero = datastore::trimRight(textOf(a, "NUMERO"));
    h.tipo = textOf(a, "TIPO");
    h.cliente = datastore::trimRight(textOf(a, "CLIENTE"));
    h.observac = datastore::trimRight(textOf(a, "OBSERVAC"));
    h.prcPrd = textOf(a, "PRC_PRD");
    h.emision = dateOf(a, "EMISION");
    h.vence = dateOf(a, "VENCE");
    h.dias = numberOf(a, "DIAS");
    h.total = numberOf(a, "TOTAL_VTA");
    h.iva = numberOf(a, "IVA");
    h.base = numberOf(a, "BASE");
    h.dscto = numberOf(a, "DSCTO");
    const char* cls[4] = {"A", "B", "C", "D"};
    // Classes A to D map to the IBASE_ and TIVA_ fields of the same letter.
    for (int k = 0; k < 4; ++k) {
      h.ibase[k] = numberOf(a, std::string("IBASE_") + cls[k]);
      h.tiva[k] = numberOf(a, std::string("TIVA_") + cls[k]);
    }
    out.push_back(h);
  }
  return out;
}

std::vector<Receivable> SalesTest::receivables(const std::string& client) {
  accounts::AccountTables t(*s, accounts::clientAccounts(), true);
  std::vector<Receivable> out;
  if (!t.isOpen()) return out;
  tables::WorkArea& a = t.movements();
  // The scope has the client's key at both ends, so only its movements are read.
  a.setScope(Value(accounts::codeKey(client)), Value(accounts::codeKey(client)));
  for (const accounts::Movement& m : accounts::readShownMovements(a))
    out.push_back({m.tip, datastore::trimRight(m.numero), datastore::trimRight(m.detalle),
                   datastore::trimRight(m.comproba), m.emision, m.vence, m.monto, m.sldAcum});
  return out;
}

std::string SalesTest::fvNumber() {
  inventory::OpenedTable t(*s, "ORVNUDOC", "ORVNUDOX", "RdNu", true);
  tables::WorkArea& a = t.area();
  a.setOrder(0);
  for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
    if (accounts::textOf(a, "T_DOCUM").rfind("FV", 0) == 0) return datastore::trimRight(accounts::textOf(a, "NUM_INI"));
  // Empty when no "FV" record exists.
  return {};
}

}  // namespace orv::sales::testing
