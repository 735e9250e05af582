// The kardex page, its filter dialog and its cost popup.
#include "inventory/screens/kardex_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "accounts/logic/print_actions.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/product_register.h"
#include "inventory/logic/transaction.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::inventory {

using ui::qt::GridColumn;
using ui::qt::RowSource;

namespace {

const QString kQuantity = QStringLiteral("9,999,999.99");
const QString kUnit = QStringLiteral("999,999,999.99");
const QString kCost = QStringLiteral("9,999,999,999.99");

std::string text(RowSource& r, const char* field) {
  const expr::Value v = r.value(r.fieldIndex(field));
  return v.isText() ? v.text() : std::string();
}

expr::Number number(RowSource& r, const char* field) {
  const expr::Value v = r.value(r.fieldIndex(field));
  return v.isNumber() ? v.number() : expr::Number();
}

}  // namespace

Transaction rowTransaction(RowSource& r) {
  Transaction t;
  t.recno = r.rowId();
  t.provCli = text(r, "PROV_CLI");
  t.noParte = text(r, "NO_PARTE");
  t.descrip = text(r, "DESCRIP");
  t.tipo = text(r, "TIPO");
  t.numero = text(r, "NUMERO");
  const expr::Value d = r.value(r.fieldIndex("FEC_TRA"));
  t.fecTra = d.isDate() ? d.date() : expr::Date();
  t.cantidad = number(r, "CANTIDAD");
  t.costoTot = number(r, "COSTO_TOT");
  t.preciTot = number(r, "PRECI_TOT");
  t.dscto = number(r, "DSCTO");
  t.dsctItem = number(r, "DSCTITEM");
  t.bod = text(r, "BOD");
  t.qexist = number(r, "QEXIST");
  t.vexist = number(r, "VEXIST");
  t.fecSys = text(r, "FEC_SYS");
  t.horSys = text(r, "HOR_SYS");
  return t;
}

// --- SELEFILTR1 -------------------------------------------------------------------

KardexFilterDialog::KardexFilterDialog(datastore::Session& s, QWidget* parent) : QDialog(parent), s_(s) {
  setWindowTitle(QStringLiteral("Criterio de Filtro"));
  const QString datePicture = QStringLiteral("99-99-9999");
  from_ = new ui::qt::PictureLineEdit(this);
  from_->setPicture(datePicture);
  from_->setValue(expr::Value(expr::Date()));
  to_ = new ui::qt::PictureLineEdit(this);
  to_->setPicture(datePicture);
  to_->setValue(expr::Value(expr::Date()));
  auto warehouse = [&](const char* initial) {
    auto* e = new ui::qt::PictureLineEdit(this);
    e->setPicture(QStringLiteral("9"));
    e->setValue(expr::Value(initial), 1);
    e->setValidation([this](const expr::Value& v) { return checkFilterWarehouse(s_, v.isText() ? v.text() : ""); });
    return e;
  };
  fromBod_ = warehouse("1");
  toBod_ = warehouse("4");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Desde la fecha:"), from_);
  form->addRow(QStringLiteral("Hasta la fecha:"), to_);
  form->addRow(QStringLiteral("Desde la bodega:"), fromBod_);
  form->addRow(QStringLiteral("Hasta la bodega:"), toBod_);
  auto* acceptButton = new QPushButton(QStringLiteral("&Aceptar"), this);
  acceptButton->setToolTip(QStringLiteral("Acepta Criterio de Filtro"));
  acceptButton->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel->setToolTip(QStringLiteral("Cancela Criterio de Filtro"));
  cancel->setAutoDefault(false);
  ui::qt::PictureLineEdit::skipValidationOn(cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(acceptButton);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(acceptButton, &QPushButton::clicked, this, [this] {
    for (ui::qt::PictureLineEdit* e : {from_, to_, fromBod_, toBod_})
      if (!e->commit()) {
        e->setFocus();
        return;
      }
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  from_->setFocus();
}

KardexFilter KardexFilterDialog::filter() const {
  auto date = [](ui::qt::PictureLineEdit* e) {
    const expr::Value v = e->value();
    return v.isDate() ? v.date() : expr::Date();
  };
  KardexFilter f = completeFilter(date(from_), date(to_), expr::Date::today());
  const expr::Value low = fromBod_->value(), high = toBod_->value();
  f.fromWarehouse = low.isText() ? datastore::trimBoth(low.text()) : "1";
  f.toWarehouse = high.isText() ? datastore::trimBoth(high.text()) : "4";
  return f;
}

// --- the page --------------------------------------------------------------------

KardexPage::KardexPage(ProductRegister& reg, std::string code, QWidget* parent)
    : QWidget(parent),
      reg_(reg),
      code_(std::move(code)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(reg.kardex(), &reg.session().rt)) {
  limitToProduct(reg_.kardex(), code_);
  period_ = new QLabel(this);
  auto* filterButton = new QPushButton(QStringLiteral("..."), this);
  filterButton->setToolTip(QStringLiteral("Definir Criterio de Filtro"));
  filterButton->setAutoDefault(false);
  auto* hint = new QLabel(QStringLiteral("Doble Click Btn Izq sobre documentos tipo IE,IS,IT o IA para imprimir el "
                                         "documento o Click Btn Derch para Costo Promedio"),
                          this);
  hint->setWordWrap(true);

  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setColumns({
      GridColumn::field(QStringLiteral("Fecha"), "FEC_TRA"),
      GridColumn::computed(QStringLiteral("Docum."),
                           [](RowSource& r) { return expr::Value(kardexRow(rowTransaction(r)).docum); }),
      GridColumn::field(QStringLiteral("Prov/Cli"), "PROV_CLI"),
      GridColumn::computed(QStringLiteral("Mov"), [](RowSource& r) { return expr::Value(kardexRow(rowTransaction(r)).mov); }),
      GridColumn::field(QStringLiteral("Bd"), "BOD"),
      GridColumn::computed(QStringLiteral("Cs/Pr Uni"),
                           [](RowSource& r) { return expr::Value(kardexRow(rowTransaction(r)).unitValue); })
          .withPicture(kUnit),
      GridColumn::computed(QStringLiteral("ENTRADAS\nCantidad"),
                           [](RowSource& r) { return expr::Value(kardexRow(rowTransaction(r)).entries); })
          .withPicture(kQuantity),
      GridColumn::computed(QStringLiteral("SALIDAS\nCantidad"),
                           [](RowSource& r) { return expr::Value(kardexRow(rowTransaction(r)).exits); })
          .withPicture(kQuantity),
      GridColumn::computed(QStringLiteral("Costo Transac."),
                           [](RowSource& r) { return expr::Value(kardexRow(rowTransaction(r)).cost); })
          .withPicture(kCost),
      GridColumn::field(QStringLiteral("EXISTENCIA\nCantidad"), "QEXIST").withPicture(kQuantity),
      GridColumn::field(QStringLiteral("EXISTENCIA\nCosto Tot."), "VEXIST").withPicture(kCost),
  });
  grid_->setSource(source_.get());
  grid_->setFootersVisible(true);
  grid_->setMinimumSize(820, 300);
  grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  party_ = new QLabel(this);

  auto* print = new QPushButton(QStringLiteral("&Imprimir"), this);
  print->setToolTip(QStringLiteral("Imprime Kardex del producto"));
  print->setAutoDefault(false);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  exit->setToolTip(QStringLiteral("Termina Ficha Producto"));
  exit->setAutoDefault(false);
  auto* top = new QHBoxLayout;
  top->addWidget(period_);
  top->addWidget(filterButton);
  top->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(party_, 1);
  buttons->addWidget(print);
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(hint);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);

  connect(filterButton, &QPushButton::clicked, this, &KardexPage::chooseFilter);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, &KardexPage::reprint);
  connect(grid_, &ui::qt::BrowseGrid::currentRowChanged, this, &KardexPage::showParty);
  connect(grid_->view(), &QWidget::customContextMenuRequested, this, &KardexPage::showCost);
  connect(print, &QPushButton::clicked, this, [this] { accounts::runPrintAction(reg_.session(), "23001"); });
  connect(exit, &QPushButton::clicked, this, &KardexPage::closeRequested);
  activate();
}

KardexPage::~KardexPage() {
  grid_->setSource(nullptr);
  reg_.kardex().setFilter("");
  reg_.kardex().clearScope();
}

void KardexPage::activate() {
  limitToProduct(reg_.kardex(), code_);
  period_->setText(ui::qt::toQt(inventory::periodLabel(reg_.kardex())));
  refreshFooters();
}

void KardexPage::applyKardexFilter(const KardexFilter& f) {
  applyFilter(reg_.kardex(), code_, f);
  refreshFooters();
  period_->setText(ui::qt::toQt(inventory::periodLabel(f.from, f.to)));
}

void KardexPage::chooseFilter() {
  KardexFilterDialog d(reg_.session(), this);
  const bool accepted = d.exec() == QDialog::Accepted;
  const KardexFilter f = d.filter();
  if (accepted) applyKardexFilter(f);
  period_->setText(ui::qt::toQt(inventory::periodLabel(f.from, f.to)));
}

void KardexPage::refreshFooters() {
  const KardexSums sums = SUMENTSAL(reg_.kardex());
  grid_->setFooter(0, QStringLiteral("#Mv:") +
                          ui::qt::formatValue(expr::Value(static_cast<std::int64_t>(sums.rows)), QStringLiteral("99,999")));
  grid_->setFooter(6, ui::qt::formatValue(expr::Value(sums.entries), kQuantity));
  grid_->setFooter(7, ui::qt::formatValue(expr::Value(sums.exits), kQuantity));
  grid_->setFooter(9, ui::qt::formatValue(expr::Value(sums.lastQexist), kQuantity));
  grid_->setFooter(10, ui::qt::formatValue(expr::Value(sums.lastVexist), kCost));
  source_->reload();
  grid_->goTop();
  grid_->refresh();
  showParty();
}

void KardexPage::showParty() {
  tables::WorkArea& kardex = reg_.kardex();
  if (kardex.eof()) {
    party_->clear();
    return;
  }
  const Transaction t = TransactionFields(kardex).read(kardex);
  party_->setText(ui::qt::toQt(PONETERCERO(&reg_.counterparties(), t)));
}

void KardexPage::reprint() {
  tables::WorkArea& kardex = reg_.kardex();
  if (kardex.eof()) return;
  REIMPRINV(reg_.session(), TransactionFields(kardex).read(kardex));
}

void KardexPage::showCost() {
  tables::WorkArea& kardex = reg_.kardex();
  if (kardex.eof()) return;
  const CostDetail d = costDetail(TransactionFields(kardex).read(kardex));
  QDialog popup(this);
  popup.setWindowTitle(QStringLiteral("Costo Promedio"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Costo Promedio: "),
               new QLabel(ui::qt::formatValue(expr::Value(d.averageCost), QStringLiteral("999,999,999,999.999999")), &popup));
  form->addRow(QStringLiteral("Total Transacción: "), new QLabel(ui::qt::formatValue(expr::Value(d.total), kCost), &popup));
  form->addRow(QStringLiteral("Descuento en Factura: "),
               new QLabel(ui::qt::formatValue(expr::Value(d.invoiceDiscount), QStringLiteral("99.99 %")), &popup));
  form->addRow(QStringLiteral("Descuento en el Item: "),
               new QLabel(ui::qt::formatValue(expr::Value(d.itemDiscount), QStringLiteral("99.99 %")), &popup));
  auto* ok = new QPushButton(QStringLiteral("&Ok"), &popup);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(&popup);
  layout->addLayout(form);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, &popup, &QDialog::accept);
  popup.exec();
}

}  // namespace orv::inventory
