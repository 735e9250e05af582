// The client register and form on screen: a client created through the
// form and found with the search, a duplicate code refused, deletion of a
// client with movements refused, a receipt posted from the receipts page,
// and the buttons switched off by the user's rights.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "accounts/logic/account_posting.h"
#include "accounts/logic/account_tables.h"
#include "accounts/logic/accounts_functions.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/movement.h"
#include "accounts/screens/counterparty_form.h"
#include "accounts/screens/general_page.h"
#include "accounts/screens/receipts_page.h"
#include "accounts/screens/register_screen.h"
#include "accounts/screens/statement_page.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/runtime.h"
#include "modal_helper.h"
#include "shell/logic/rights.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/scripted_ui.h"

using namespace orv;
using namespace orv::accounts;
using namespace orv::ui::qt::test;
namespace fs = std::filesystem;

class TstAccountsScreens : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();
  void createFindRefuseDuplicateAndDeletion();
  void receiptFromTheReceiptsPage();
  void rightsSwitchButtonsOff();

 private:
  std::unique_ptr<RegisterScreen> openScreen(const AccountKind& kind);
  void postInvoice(const std::string& code, const char* amount);
  expr::Number saldoOf(const std::string& code);

  fs::path template_;
  fs::path dir_;
  std::unique_ptr<expr::Runtime> rt_;
  std::unique_ptr<tables::Workspace> ws_;
  std::unique_ptr<ui::ScriptedUi> ui_;
  std::unique_ptr<datastore::Session> s_;
};

void TstAccountsScreens::initTestCase() {
  template_ = fs::temp_directory_path() / ("orv-accounts-qt-template-" + std::to_string(::getpid()));
  fs::create_directories(template_);
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, template_);
  testing::createCompany(s);
  ws.closeAll();
}

void TstAccountsScreens::init() {
  static int n = 0;
  dir_ = fs::temp_directory_path() / ("orv-accounts-qt-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  testing::copyInstallation(template_, dir_);
  rt_ = std::make_unique<expr::Runtime>();
  ws_ = std::make_unique<tables::Workspace>(*rt_);
  ui_ = std::make_unique<ui::ScriptedUi>();
  s_ = std::make_unique<datastore::Session>(*rt_, *ws_, *ui_, dir_);
  testing::selectCompany(*s_, "TERMINAL.001");
  registerAccountsFunctions(*s_);
}

void TstAccountsScreens::cleanup() {
  ws_->closeAll();
  s_.reset();
  ws_.reset();
  rt_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TstAccountsScreens::cleanupTestCase() {
  std::error_code ec;
  fs::remove_all(template_, ec);
}

std::unique_ptr<RegisterScreen> TstAccountsScreens::openScreen(const AccountKind& kind) {
  auto reg = CounterpartyRegister::open(*s_, kind);
  if (!reg) return nullptr;
  auto screen = std::make_unique<RegisterScreen>(std::move(reg));
  screen->show();
  return screen;
}

void TstAccountsScreens::postInvoice(const std::string& code, const char* amount) {
  datastore::Posting p(*s_, "Factura");
  AccountPosting account(*s_, p, clientAccounts());
  const expr::Date d = *expr::Date::fromYmd(2024, 1, 10);
  account.add({code, "FC", "00000001", d, d, *expr::Number::parse(amount), "Venta FC 00000001", "FC00000001", "", ""});
  QVERIFY(p.run([&] { account.apply(); }));
}

expr::Number TstAccountsScreens::saldoOf(const std::string& code) {
  AccountTables t(*s_, clientAccounts());
  if (!t.findAccumulator(code)) return expr::Number::fromInt(-999999);
  return numberOf(t.accumulators(), "SALDO");
}

void TstAccountsScreens::createFindRefuseDuplicateAndDeletion() {
  auto screen = openScreen(clientAccounts());
  QVERIFY(screen);
  QCOMPARE(screen->windowTitle(), QStringLiteral("Información Clientes/Cobros"));

  // A new client through the form.
  bool formSeen = false;
  whenModal([&](QWidget* dialog) {
    auto* form = qobject_cast<CounterpartyForm*>(dialog);
    if (!form) return;
    formSeen = true;
    QCOMPARE(form->windowTitle(), QStringLiteral("Creación de Ficha"));
    QVERIFY(!form->pages()->isTabEnabled(1));
    GeneralPage* page = form->generalPage();
    page->codeField()->setFocus();
    QTest::keyClicks(page->codeField(), "cli001");
    QTest::keyClicks(page->field("MEMPRESA"), "almacen la esquina");
    buttonByCaption(form->generalPage(), QStringLiteral("&Aceptar"))->click();
  });
  screen->newRow();
  QVERIFY(formSeen);
  QCOMPARE(QString::fromStdString(datastore::trimRight(screen->registerTables().currentCode())), QStringLiteral("CLI001"));
  QCOMPARE(saldoOf("CLI001"), expr::Number());

  // Found again with the search, by part of the name in another case.
  screen->registerTables().counterparties().goTop();
  bool searched = false;
  whenModal([&](QWidget* dialog) {
    searched = true;
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Buscar"));
    dialog->findChild<QComboBox*>()->setCurrentIndex(1);  // "Nombre"
    QTest::keyClicks(dialog->findChild<ui::qt::PictureLineEdit*>(), "esquina");
    buttonByCaption(dialog, QStringLiteral("&Aceptar"))->click();
  });
  screen->searchRow();
  QVERIFY(searched);
  QCOMPARE(QString::fromStdString(datastore::trimRight(screen->registerTables().currentCode())), QStringLiteral("CLI001"));
  QVERIFY(screen->balanceLabel()->text().contains(QStringLiteral("0.00")));
  QVERIFY(screen->balanceLabel()->font().bold());

  // The same code again is refused and the form stays open until cancelled.
  ui_->clearLog();
  bool stayedOpen = false;
  whenModal([&](QWidget* dialog) {
    auto* form = qobject_cast<CounterpartyForm*>(dialog);
    if (!form) return;
    form->generalPage()->codeField()->setFocus();
    QTest::keyClicks(form->generalPage()->codeField(), "CLI001");
    buttonByCaption(form->generalPage(), QStringLiteral("&Aceptar"))->click();
    stayedOpen = form->isVisible();
    buttonByCaption(form->generalPage(), QStringLiteral("&Cancelar"))->click();
  });
  screen->newRow();
  QVERIFY(stayedOpen);
  QVERIFY(ui_->logContains("Código ya existe"));
  auto& clients = screen->registerTables().counterparties();
  int rows = 0;
  for (clients.goTop(); !clients.eof(); clients.skip(1)) ++rows;
  QCOMPARE(rows, 1);

  // A client with movements cannot be deleted.
  clients.goTop();
  postInvoice("CLI001", "100.00");
  ui_->clearLog();
  screen->deleteRow();
  QVERIFY(ui_->logContains("No se puede borrar la ficha seleccionada por contener transacciones."));
  clients.goTop();
  QVERIFY(!clients.eof());
  QCOMPARE(saldoOf("CLI001"), *expr::Number::parse("100.00"));
}

void TstAccountsScreens::receiptFromTheReceiptsPage() {
  {
    auto reg = CounterpartyRegister::open(*s_, clientAccounts());
    reg->prepareForm('N');
    rt_->vars().set("MCODIGO", expr::Value("CLI777"));
    QVERIFY(reg->save('N'));
  }
  postInvoice("CLI777", "1000.00");
  auto screen = openScreen(clientAccounts());
  QVERIFY(screen);
  ui_->pushButton("No");  // "Desea imprimir Comprobante ?"
  QString statementFooter;
  whenModal([&](QWidget* dialog) {
    auto* form = qobject_cast<CounterpartyForm*>(dialog);
    if (!form) return;
    form->pages()->setCurrentIndex(2);
    ReceiptsPage* page = form->receiptsPage();
    QVERIFY(!page->generateButton()->isEnabled());
    QCOMPARE(page->documents()->rows().size(), std::size_t(1));
    page->toggleMark(0);
    page->acceptSelection();
    QVERIFY(page->generateButton()->isEnabled());
    QVERIFY(page->voucherTitle()->text().contains(QStringLiteral("Comprobante de Ingreso 00000001")));
    page->generate();
    QCOMPARE(form->pages()->currentWidget(), static_cast<QWidget*>(form->statementPage()));
    statementFooter = form->statementPage()->grid()->footer(7);
    QVERIFY(page->voucherTitle()->text().contains(QStringLiteral("00000002")));
    buttonByCaption(form->statementPage(), QStringLiteral("&Salir"))->click();
  });
  screen->modifyRow();
  QVERIFY(statementFooter.contains(QStringLiteral("0.00")));
  QCOMPARE(saldoOf("CLI777"), expr::Number());
}

void TstAccountsScreens::rightsSwitchButtonsOff() {
  shell::setCurrentRights(*rt_, shell::UserRights::fromRow({{"NOMBRE", "CAJERO"}, {"V01", "10111"}}));
  auto screen = openScreen(clientAccounts());
  QVERIFY(screen);
  QVERIFY(screen->button(0)->isEnabled());
  QVERIFY(!screen->button(1)->isEnabled());  // Modificar denied
  QVERIFY(screen->button(2)->isEnabled());
  // A form that opened anyway is closed again, so the test ends either way.
  bool opened = false;
  QTimer guard;
  guard.setInterval(20);
  connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != screen.get()) {
      opened = true;
      modal->close();
    }
  });
  guard.start();
  screen->modifyRow();
  guard.stop();
  QVERIFY(!opened);
}

QTEST_MAIN(TstAccountsScreens)
#include "tst_accounts_screens.moc"
