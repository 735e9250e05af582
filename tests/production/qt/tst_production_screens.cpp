// The production order screen: opened from the additional reports
// ("Emitir Informe/Procesos" -> "Orden de Producción") of an installation
// with the default library, an order typed and run (the limit shown,
// "&Continuar" enabled only with a limit, the listing question answered
// with the printed order); a product that is not compound and a quantity
// above the limit refused on their fields; and the compound mark of the
// product card.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "datastore/logic/posting.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/runtime.h"
#include "inventory/logic/components.h"
#include "inventory/logic/inventory_functions.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/line_register.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/product_register.h"
#include "inventory/logic/stock_posting.h"
#include "inventory/screens/product_card.h"
#include "modal_helper.h"
#include "numbering/logic/document_sequences.h"
#include "production/logic/production_functions.h"
#include "production/screens/order_screen.h"
#include "production/screens/register_production_screens.h"
#include "reports/logic/default_library.h"
#include "reports/logic/page_document.h"
#include "reports/logic/print_actions.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_functions.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_books.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/scripted_ui.h"

using namespace orv;
using namespace orv::production;
using namespace orv::ui::qt::test;
namespace fs = std::filesystem;

// Drives the production order screen, and the compound checkbox of the product card, through real
// widgets. Each test works on its own copy of a template installation that initTestCase builds
// once. init then gives product P the components 2 C1 and 0.5 C2, with stock of 10 C1 and 3 C2, so
// the production limit is the smaller of 10/2 = 5 and 3/0.5 = 6, that is 5.
class TstProductionScreens : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();
  void orderRunFromItsAction();
  void fieldsRefuseWhatCannotBeProduced();
  void compoundMarkOnTheCard();

 private:
  void addProduct(const std::string& code, const std::string& name, bool compound);
  void postEntry(const std::string& code, const char* quantity, const char* cost);
  // Closes the screen when a check inside the modal action fails.
  struct Closer {
    // Null when the qobject_cast in the modal action fails; the destructor checks for that before
    // rejecting.
    QDialog* dialog;
    // A failing QVERIFY returns from the modal lambda early, and this destructor then rejects the
    // still visible dialog so its modal loop ends instead of waiting forever.
    ~Closer() {
      if (dialog && dialog->isVisible()) dialog->reject();
    }
  };
  // The focus goes to the field first so the key events reach it, and Ctrl+A selects any text
  // already there so the typed text replaces it rather than being appended.
  static void type(ui::qt::PictureLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }

  // Built once per test run; the process id in its name keeps concurrent runs apart.
  fs::path template_;
  // A fresh copy of the template for each test, removed in cleanup.
  fs::path dir_;
  std::unique_ptr<expr::Runtime> rt_;
  std::unique_ptr<tables::Workspace> ws_;
  std::unique_ptr<ui::ScriptedUi> ui_;
  std::unique_ptr<datastore::Session> s_;
  // Shared with the reports functions registered on the session; it records every preview, so a
  // test can read the printed pages afterwards.
  std::shared_ptr<reports::HeadlessReportScreens> screens_;
};

// The runtime, workspace and session here are locals, so only the files they leave in template_
// survive for init to copy.
void TstProductionScreens::initTestCase() {
  template_ = fs::temp_directory_path() / ("orv-production-qt-template-" + std::to_string(::getpid()));
  orv::accounts::testing::freshDirectory(template_);
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, template_);
  accounts::testing::createCompany(s);
  auto lines = inventory::LineRegister::open(s);
  QVERIFY(lines);
  // 'N' prepares a new line record, filled from the variables set next and written by save('N').
  lines->prepare('N');
  rt.vars().set("MORDL", expr::Value("001"));
  rt.vars().set("MDESCRIP", expr::Value("MUEBLES"));
  QVERIFY(lines->save('N'));
  lines.reset();
  // The default library, as every installation gets it at start.
  QVERIFY(reports::installDefaultLibrary(s));
  // Closes the tables opened during setup before the directory is used as the source of every
  // test's copy.
  ws.closeAll();
}

void TstProductionScreens::init() {
  // The counter grows with each test, so no two tests of one run share a directory.
  static int n = 0;
  dir_ = fs::temp_directory_path() / ("orv-production-qt-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  accounts::testing::copyInstallation(template_, dir_);
  rt_ = std::make_unique<expr::Runtime>();
  ws_ = std::make_unique<tables::Workspace>(*rt_);
  ui_ = std::make_unique<ui::ScriptedUi>();
  s_ = std::make_unique<datastore::Session>(*rt_, *ws_, *ui_, dir_);
  accounts::testing::selectCompany(*s_, "TERMINAL.001");
  tables::registerTableFunctions(*rt_, *ws_);
  datastore::registerDatastoreFunctions(*s_);
  inventory::registerInventoryFunctions(*s_);
  registerProductionFunctions(*s_);
  registerProductionScreens(*s_);
  // Headless screens keep each preview in memory instead of showing it.
  screens_ = std::make_shared<reports::HeadlessReportScreens>(*ui_);
  reports::registerReportsFunctions(*s_, screens_);
  addProduct("C1", "TABLERO", false);
  addProduct("C2", "PINTURA", false);
  addProduct("P", "MESA", true);
  // Two C1 and half a C2 make one P, which gives the limit of 5 that orderRunFromItsAction
  // expects.
  QVERIFY(inventory::saveComponents(*s_, "P", {{"C1", *expr::Number::parse("2")}, {"C2", *expr::Number::parse("0.5")}}));
  // The cost is a total, so C1 costs 3.00 a unit (30.00 / 10) and C2 10.00 a unit (30.00 / 3).
  postEntry("C1", "10", "30.00");
  postEntry("C2", "3", "30.00");
}

// Open tables are closed first, and then the session is dropped before the workspace and runtime
// it was built on; errors from removing the directory are ignored.
void TstProductionScreens::cleanup() {
  ws_->closeAll();
  screens_.reset();
  s_.reset();
  ws_.reset();
  rt_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TstProductionScreens::cleanupTestCase() {
  std::error_code ec;
  fs::remove_all(template_, ec);
}

void TstProductionScreens::addProduct(const std::string& code, const std::string& name, bool compound) {
  auto reg = inventory::ProductRegister::open(*s_);
  QVERIFY(reg);
  reg->prepareCard('N');
  rt_->vars().set("MNO_PARTE", expr::Value(code));
  rt_->vars().set("MDESCRIP", expr::Value(name));
  // "S" marks the product as compound; only compound products are offered by the order screen.
  rt_->vars().set("MCOMPUESTO", expr::Value(std::string(compound ? "S" : "N")));
  QVERIFY(reg->save('N'));
}

void TstProductionScreens::postEntry(const std::string& code, const char* quantity, const char* cost) {
  // The stock lines are prepared before the posting runs, and they are applied inside p.run, which
  // returns false when the posting fails.
  datastore::Posting p(*s_, "Entrada");
  inventory::StockPosting stock(*s_, p);
  inventory::StockLine l;
  l.tipo = "IE";
  l.numero = "00000001";
  l.noParte = code;
  l.provCli = "00000000";
  l.fecTra = *expr::Date::fromYmd(2024, 1, 10);
  l.cantidad = *expr::Number::parse(quantity);
  l.costoTot = *expr::Number::parse(cost);
  stock.add(l);
  QVERIFY(stock.prepare());
  QVERIFY(p.run([&] { stock.apply(); }));
}

// Runs the order through the additional reports function EMIINFAD, answering its prompts through
// the scripted UI and the screen's widgets.
void TstProductionScreens::orderRunFromItsAction() {
  // "Orden de Producción" among the additional reports.
  auto offered = reports::additionalReports(*s_);
  QVERIFY(offered);
  int row = -1;
  for (std::size_t i = 0; i < offered->size(); ++i)
    if ((*offered)[i].name == "ORDPROD") row = static_cast<int>(i);
  QVERIFY(row >= 0);
  QCOMPARE((*offered)[static_cast<std::size_t>(row)].description, std::string("Orden de Producción"));
  // Answers the report pick list with the row found for ORDPROD.
  ui_->pushIndex(row);  // "Informe Adicional a emitir"
  rt_->vars().set("MPREVW", expr::Value(true));

  // Values read inside the modal action are checked only after EMIINFAD returns, because a QVERIFY
  // inside the lambda only leaves the lambda.
  bool seenDisabled = false;
  QString limitShown;
  // The action runs once the order screen opens modally during the EMIINFAD call below.
  whenModal([&](QWidget* w) {
    auto* screen = qobject_cast<OrderScreen*>(w);
    Closer closer{screen};
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), QStringLiteral("Orden de Producción"));
    QCOMPARE(screen->numberField()->text().trimmed(), QStringLiteral("00000001"));
    // Continue must be disabled while no product has set a limit.
    seenDisabled = !screen->continueButton()->isEnabled();
    type(screen->exitField(), QStringLiteral("1"));
    QVERIFY(screen->exitField()->commit());
    type(screen->entryField(), QStringLiteral("2"));
    QVERIFY(screen->entryField()->commit());
    type(screen->productField(), QStringLiteral("P"));
    QVERIFY(screen->productField()->commit());
    // The limit is read only after the product commit, which is what fills it.
    limitShown = screen->limitLabel()->text().trimmed();
    QCOMPARE(screen->descriptionLabel()->text(), QStringLiteral("MESA"));
    QVERIFY(screen->continueButton()->isEnabled());
    type(screen->quantityField(), QStringLiteral("4"));
    QVERIFY(screen->quantityField()->commit());
    // Queued before the click, because the listing question is asked while Continue runs.
    ui_->pushButton("Si");  // "Desea LISTAR la Orden de Producción ?"
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
  });
  const expr::Value ran = rt_->evaluate("EMIINFAD()");
  QVERIFY(ran.isLogical() && ran.logical());
  QVERIFY(seenDisabled);
  QCOMPARE(limitShown, QStringLiteral("5.00"));
  QVERIFY(ui_->logContains("ask|Atención.....|Desea LISTAR la Orden de Producción ?"));
  // The order took number 00000001, so the sequence now offers the next one.
  QCOMPARE(numbering::INICIDOC(*s_, "OP"), std::string("00000002"));
  inventory::StockTables t(*s_, true);
  const std::uint32_t recno = t.findAccumulation("P");
  QVERIFY(recno);
  // The 4 produced are added to entry warehouse 2.
  QCOMPARE(t.accumulations().get("QSLD_BOD2")->number().format(2), std::string("4.00"));
  // The value is that of the components used: 8 C1 at 3.00 (24.00) plus 2 C2 at 10.00 (20.00),
  // that is 44.00.
  QCOMPARE(t.accumulations().get("VSALDO")->number().format(2), std::string("44.00"));
  QVERIFY(!ws_->find("PdtInv"));
  // The printed order.
  QVERIFY(!screens_->previews().empty());
  std::string text;
  for (const auto& page : screens_->previews().back()->pages)
    for (const std::string& line : reports::pageTexts(page)) text += line + "\n";
  // The last preview is the listed order; its text is printed when the check fails.
  QVERIFY2(text.find("Orden de Producción No. 00000001") != std::string::npos, text.c_str());
  QVERIFY2(text.find("44.00") != std::string::npos, text.c_str());
}

// Opens the screen through ORDENPROD directly and checks that each field refuses input that cannot
// be produced.
void TstProductionScreens::fieldsRefuseWhatCannotBeProduced() {
  whenModal([&](QWidget* w) {
    auto* screen = qobject_cast<OrderScreen*>(w);
    Closer closer{screen};
    QVERIFY(screen);
    type(screen->exitField(), QStringLiteral("A"));
    QVERIFY(!screen->exitField()->commit());
    QVERIFY(ui_->logContains("Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0"));
    type(screen->exitField(), QStringLiteral("1"));
    QVERIFY(screen->exitField()->commit());
    // A product that is not compound is not offered: the pick list of the
    // compound ones opens, and nothing is chosen.
    ui_->pushIndex(-1);
    // Answers the pick list with -1, so nothing is chosen and the commit of C1 fails.
    type(screen->productField(), QStringLiteral("C1"));
    QVERIFY(!screen->productField()->commit());
    QVERIFY(ui_->logContains("choose|Productos compuestos"));
    // Chosen from the list instead.
    ui_->pushIndex(0);
    // An unknown code opens the pick list again, and index 0 answers it with P.
    type(screen->productField(), QStringLiteral("X"));
    QVERIFY(screen->productField()->commit());
    QCOMPARE(screen->productField()->text().trimmed(), QStringLiteral("P"));
    // 6 is above the limit of 5 set by C1 (10 / 2).
    type(screen->quantityField(), QStringLiteral("6"));
    QVERIFY(!screen->quantityField()->commit());
    QVERIFY(ui_->logContains("La cantidad no puede superar el límite de producción (5.00)"));
    // Rejecting the screen makes ORDENPROD return false without taking a number, so the sequence
    // still offers 00000001.
    screen->reject();
  });
  const expr::Value posted = rt_->evaluate("ORDENPROD()");
  QVERIFY(posted.isLogical() && !posted.logical());
  QCOMPARE(numbering::INICIDOC(*s_, "OP"), std::string("00000001"));
}

// C2 was created without the compound mark; the card is opened in 'M' mode on it, and the
// components button follows the checkbox.
void TstProductionScreens::compoundMarkOnTheCard() {
  auto reg = inventory::ProductRegister::open(*s_);
  QVERIFY(reg);
  QVERIFY(inventory::seekProductCode(reg->products(), "C2"));
  reg->prepareCard('M');
  {
    inventory::ProductCard card(*reg, 'M');
    auto* page = card.generalPage();
    QVERIFY(!page->compositeBox()->isChecked());
    QVERIFY(!page->componentsButton()->isEnabled());
    page->compositeBox()->setChecked(true);
    QVERIFY(page->componentsButton()->isEnabled());
    QVERIFY(page->save());
  }
  // The register is released, and the product table is opened on its own in code order to read the
  // COMPUESTO field that save stored.
  reg.reset();
  inventory::OpenedTable products(*s_, "ORVPROD", "ORVPRODX", "Prod", true);
  QVERIFY(products.setOrder("Codigo"));
  QVERIFY(inventory::seekProductCode(products.area(), "C2"));
  QVERIFY(products.area().get("COMPUESTO")->logical());
}

QTEST_MAIN(TstProductionScreens)
#include "tst_production_screens.moc"
