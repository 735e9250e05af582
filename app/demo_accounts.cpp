#include "app/demo_accounts.h"

// Part of the GUI build only.
#ifndef ORV_NO_GUI

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <iostream>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/account_posting.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/payment_selection.h"
#include "accounts/logic/receipts.h"
#include "accounts/screens/register_screen.h"
#include "companies/logic/company_creation.h"
#include "companies/logic/company_screens.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "numbering/logic/document_sequences.h"
#include "ui/qt/browse_grid.h"
#include "ui/scripted_ui.h"

namespace orv::app {
namespace {

struct DemoClient {
  const char* code;
  const char* name;
  const char* nit;
  const char* city;
  const char* invoice;  // amount of its credit invoice, "" for none
};

const DemoClient kClients[] = {
    {"C0000001", "ALMACENES LA ECONOMIA S.A.", "800123456", "BOGOTA", "1250000.00"},
    {"C0000002", "FERRETERIA EL TORNILLO", "900456789", "MEDELLIN", "387500.50"},
    {"C0000003", "PANADERIA SAN JORGE", "79456123", "CALI", ""},
    {"C0000004", "DISTRIBUIDORA ACME LTDA", "830987654", "BOGOTA", "2480000.00"},
    {"C0000005", "CAFETERIA LA ESQUINA", "52789456", "PEREIRA", "96300.00"},
    {"C0000006", "DROGUERIA SALUD TOTAL", "800654321", "CALI", ""},
};

bool say(const std::string& what) {
  std::cerr << "demo: " << what << '\n';
  return false;
}

bool createCompany(datastore::Session& s) {
  companies::HeadlessCompanyScreens screens(s.ui);
  companies::CompanyForm form = companies::newCompanyForm("00001");
  form.name = "COMERCIAL LOS ANDES";
  form.nit = "900555111";
  form.city = "BOGOTA";
  return companies::GRABAEMPR(s, screens, 'I', form) || say("no se pudo crear la empresa");
}

bool addClient(datastore::Session& s, const DemoClient& c) {
  auto reg = accounts::CounterpartyRegister::open(s, accounts::clientAccounts());
  if (!reg) return say("no se pudo abrir el registro de clientes");
  reg->prepareForm('N');
  s.rt.vars().set("MCODIGO", expr::Value(c.code));
  s.rt.vars().set("MEMPRESA", expr::Value(c.name));
  s.rt.vars().set("MNIT", expr::Value(c.nit));
  s.rt.vars().set("MCIUDAD", expr::Value(c.city));
  return reg->save('N') || say(std::string("no se pudo grabar el cliente ") + c.code);
}

bool postInvoice(datastore::Session& s, const DemoClient& c, const expr::Date& day) {
  datastore::Posting p(s, "Factura de venta");
  auto number = numbering::takeDocumentNumber(s, p, "FV");
  if (!number) return say("sin consecutivo de facturas");
  accounts::AccountPosting account(s, p, accounts::clientAccounts());
  const std::string trimmed = number->substr(0, number->find_last_not_of(' ') + 1);
  account.add({c.code, "FC", trimmed, day, day.plusDays(30), *expr::Number::parse(c.invoice), "Venta FC " + trimmed,
               "FC" + trimmed, "", ""});
  return p.run([&] { account.apply(); }).isOk() || say("no se pudo contabilizar la factura");
}

}  // namespace

bool writeAccountsScreenshot(datastore::Session& gui, const std::string& outDir) {
  // The books are made with a scripted UI, so that no dialog waits for an
  // answer; the screen is shown with the program's own.
  ui::ScriptedUi scripted;
  datastore::Session s(gui.rt, gui.ws, scripted, gui.programDir);
  scripted.pushButton("No");  // no voucher printed
  const expr::Date day = expr::Date::today().plusDays(-20);
  bool ok = createCompany(s);
  for (const DemoClient& c : kClients) ok = ok && addClient(s, c);
  for (const DemoClient& c : kClients)
    if (*c.invoice) ok = ok && postInvoice(s, c, day);
  if (ok) {
    accounts::ReceiptRequest receipt;
    receipt.code = "C0000002";
    receipt.rows.push_back({"FC 00000002", *expr::Number::parse("387500.50"), *expr::Number::parse("200000.00"),
                            expr::Date::today(), ""});
    receipt.date = expr::Date::today();
    ok = accounts::postReceipt(s, accounts::clientAccounts(), receipt).has_value() || say("no se pudo hacer el recibo");
  }
  if (!ok) {
    for (const std::string& line : scripted.log()) std::cerr << "demo: " << line << '\n';
    return false;
  }
  auto reg = accounts::CounterpartyRegister::open(gui, accounts::clientAccounts());
  if (!reg) return say("no se pudo abrir el registro de clientes");
  bool saved = false;
  {
    accounts::RegisterScreen screen(std::move(reg));
    screen.resize(900, 460);
    screen.show();
    screen.grid()->goTop();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const QString file = QDir(QString::fromStdString(outDir)).filePath(QStringLiteral("clients.png"));
    saved = screen.grab().save(file, "PNG");
    std::cerr << (saved ? "wrote " : "could not write ") << file.toStdString() << '\n';
  }
  return saved;
}

}  // namespace orv::app

#endif  // ORV_NO_GUI
