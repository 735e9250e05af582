// The accounts tests' fixture.
#include "accounts_fixture.h"

#include <unistd.h>

#include <mutex>
#include <sstream>

#include "accounts/logic/account_posting.h"
#include "accounts/logic/account_tables.h"
#include "accounts/logic/accounts_functions.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/sequence_number.h"
#include "tables/work_area.h"
#include "test_books.h"

namespace orv::accounts::testing {

namespace fs = std::filesystem;

expr::Number N(const char* text) { return *expr::Number::parse(text); }
expr::Date D(int year, int month, int day) { return *expr::Date::fromYmd(year, month, day); }

namespace {

fs::path uniqueDir(const char* stem) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
         (std::string(stem) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::remove_all(dir);  // left by a dead process with the same number
  return dir;
}

// The installation made once per run and copied for every test.
const fs::path& preparedInstallation() {
  static fs::path dir;
  static std::once_flag once;
  std::call_once(once, [] {
    dir = uniqueDir("orv-accounts-template");
    fs::create_directories(dir);
    expr::Runtime rt;
    tables::Workspace ws(rt);
    ui::ScriptedUi ui;
    datastore::Session s(rt, ws, ui, dir);
    createCompany(s);
    ws.closeAll();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(dir, ec);
    });
  });
  return dir;
}

}  // namespace

AccountsTest::AccountsTest() {
  dir_ = uniqueDir("orv-accounts");
  copyInstallation(preparedInstallation(), dir_);
  s = std::make_unique<datastore::Session>(rt, ws, ui, dir_);
  selectCompany(*s, "TERMINAL.001");
  registerAccountsFunctions(*s);
}

AccountsTest::~AccountsTest() {
  ws.closeAll();
  s.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void AccountsTest::addCounterparty(const AccountKind& kind, const std::string& code, const std::string& name) {
  auto reg = CounterpartyRegister::open(*s, kind);
  ASSERT_TRUE(reg);
  reg->prepareForm('N');
  rt.vars().set("MCODIGO", expr::Value(code));
  rt.vars().set("MEMPRESA", expr::Value(name));
  ASSERT_TRUE(reg->save('N')) << ui.log().back();
}

void AccountsTest::postInvoice(const AccountKind& kind, const std::string& code, const std::string& number,
                               const char* amount, expr::Date date) {
  datastore::Posting p(*s, "Factura");
  AccountPosting account(*s, p, kind);
  const std::string type = kind.invoiceType;
  account.add({code, type, number, date, date.plusDays(30), N(amount),
               (isClients(kind) ? "Venta " : "Compra ") + type + " " + number, type + number, "", ""});
  ASSERT_TRUE(p.run([&] { account.apply(); }));
  account.reportMissing();
}

void AccountsTest::appendRaw(const AccountKind& kind, const Movement& m) {
  AccountTables t(*s, kind);
  ASSERT_TRUE(t.isOpen());
  tables::WorkArea& a = t.movements();
  ASSERT_TRUE(a.appendBlank());
  a.put("CODIGO", expr::Value(m.codigo));
  a.put("TIP", expr::Value(m.tip));
  a.put("NUMERO", expr::Value(m.numero));
  a.put("EMISION", expr::Value(m.emision));
  a.put("VENCE", expr::Value(m.vence));
  a.put("MONTO", expr::Value(m.monto));
  a.put("DETALLE", expr::Value(m.detalle));
  a.put("COMPROBA", expr::Value(m.comproba));
  a.put("NUM_CHE", expr::Value(m.numChe));
  a.put("SLD_ACUM", expr::Value(m.sldAcum));
  ASSERT_TRUE(a.commit());
}

void AccountsTest::dropAccumulator(const AccountKind& kind, const std::string& code) {
  AccountTables t(*s, kind);
  const std::uint32_t recno = t.findAccumulator(code);
  ASSERT_NE(recno, 0u);
  ASSERT_TRUE(t.accumulators().goTo(recno));
  ASSERT_TRUE(t.accumulators().deleteRecord());
  ASSERT_TRUE(t.accumulators().commit());
}

void AccountsTest::setAccumulator(const AccountKind& kind, const std::string& code, const char* debit,
                                  const char* credit) {
  AccountTables t(*s, kind);
  const std::uint32_t recno = t.findAccumulator(code);
  ASSERT_NE(recno, 0u);
  tables::WorkArea& a = t.accumulators();
  ASSERT_TRUE(a.goTo(recno));
  a.put("DEBITO", expr::Value(N(debit)));
  a.put("CREDITO", expr::Value(N(credit)));
  a.put("SALDO", expr::Value(N(debit) - N(credit)));
  ASSERT_TRUE(a.commit());
}

std::vector<Movement> AccountsTest::movementsOf(const AccountKind& kind, const std::string& code) {
  AccountTables t(*s, kind);
  if (!t.isOpen()) return {};
  t.movements().setScope(expr::Value(codeKey(code)), expr::Value(codeKey(code)));
  return readShownMovements(t.movements());
}

Accumulator AccountsTest::accumulatorOf(const AccountKind& kind, const std::string& code) {
  AccountTables t(*s, kind);
  Accumulator out;
  if (!t.isOpen() || !t.findAccumulator(code)) return out;
  out.found = true;
  out.debito = numberOf(t.accumulators(), "DEBITO");
  out.credito = numberOf(t.accumulators(), "CREDITO");
  out.saldo = numberOf(t.accumulators(), "SALDO");
  return out;
}

std::string AccountsTest::sequenceNumber(const std::string& code) {
  auto area = ws.open((dir_ / "EMP00001" / "OrvNuDoc.dbf").string(), "SeqRead");
  if (!area) return {};
  std::string number;
  if (datastore::findSequenceRow(**area, code)) number = textOf(**area, "NUM_INI");
  ws.close("SeqRead");
  return number;
}

std::string AccountsTest::snapshot(const AccountKind& kind) {
  AccountTables t(*s, kind);
  std::ostringstream out;
  for (const Movement& m : readShownMovements(t.movements()))
    out << m.codigo << '|' << m.tip << '|' << m.numero << '|' << m.monto.format(2) << '|' << m.sldAcum.format(2)
        << '\n';
  tables::WorkArea& a = t.accumulators();
  for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
    out << textOf(a, "CODIGO") << '=' << numberOf(a, "DEBITO").format(2) << '/' << numberOf(a, "CREDITO").format(2)
        << '/' << numberOf(a, "SALDO").format(2) << '\n';
  return out.str();
}

}  // namespace orv::accounts::testing
