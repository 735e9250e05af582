// The fields, lines and totals the purchase invoice screen and its
// correction share.
#include "purchasing/screens/purchase_invoice_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/screens/document_fields.h"
#include "inventory/screens/line_area.h"
#include "purchasing/logic/purchase_invoice.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::purchasing {

using expr::Value;
using inventory::amountLabel;
using inventory::pictureField;
using ui::qt::GridColumn;
using ui::qt::PictureLineEdit;

namespace {

const char* const kDiscountNames[3] = {"MDESC1", "MDESC2", "MDESC3"};

}  // namespace

PurchaseInvoiceForm::PurchaseInvoiceForm(datastore::Session& s, QWidget* parent) : Screen(parent), s_(s) {}

PurchaseInvoiceForm::~PurchaseInvoiceForm() = default;

bool PurchaseInvoiceForm::warehouseLeft() { return invoiceShown().warehouseLeft(); }

// --- building ------------------------------------------------------------------

void PurchaseInvoiceForm::build(const QString& warehousePicture) {
  PurchaseInvoice& inv = invoiceShown();
  number_ = pictureField(this, QStringLiteral("@!"));
  date_ = pictureField(this, QStringLiteral("@K 99-99-9999"));
  supplier_ = pictureField(this, QStringLiteral("@!"));
  name_ = new ui::qt::ElidedLabel(this);
  nit_ = new QLabel(this);
  payment_ = new QComboBox(this);
  payment_->addItem(QString::fromUtf8(kCreditLabel));
  payment_->addItem(QString::fromUtf8(kCashLabel));
  days_ = pictureField(this, QStringLiteral("999"));
  due_ = pictureField(this, QStringLiteral("99-99-9999"));
  for (auto*& d : discounts_) d = pictureField(this, QStringLiteral("99.99"));
  observations_ = inventory::observationsBox(this, 3);
  supplier_->installEventFilter(this);

  auto* head = new QGroupBox(this);
  auto* hg = new QGridLayout(head);
  hg->addWidget(new QLabel(QStringLiteral("Factura No.:"), head), 0, 0);
  hg->addWidget(number_, 0, 1);
  hg->addWidget(new QLabel(QStringLiteral("Fecha:"), head), 0, 2);
  hg->addWidget(date_, 0, 3);
  hg->addWidget(new QLabel(QStringLiteral("Proveedor:"), head), 1, 0);
  hg->addWidget(supplier_, 1, 1);
  hg->addWidget(name_, 1, 2, 1, 4);
  hg->addWidget(new QLabel(QStringLiteral("Nit:"), head), 2, 0);
  hg->addWidget(nit_, 2, 1);
  hg->addWidget(new QLabel(QStringLiteral("Forma de pago:"), head), 3, 0);
  hg->addWidget(payment_, 3, 1);
  hg->addWidget(new QLabel(QStringLiteral("Días:"), head), 3, 2);
  hg->addWidget(days_, 3, 3);
  hg->addWidget(new QLabel(QStringLiteral("Vence:"), head), 3, 4);
  hg->addWidget(due_, 3, 5);
  hg->addWidget(new QLabel(QStringLiteral("Descuentos %:"), head), 4, 0);
  auto* dl = new QHBoxLayout;
  for (auto* d : discounts_) dl->addWidget(d);
  dl->addStretch();
  hg->addLayout(dl, 4, 1, 1, 3);
  hg->addWidget(new QLabel(QStringLiteral("Observaciones:"), head), 5, 0);
  hg->addWidget(observations_, 5, 1, 1, 5);
  hg->setColumnStretch(5, 1);

  auto* fields = new QWidget(this);
  product_ = pictureField(fields, QStringLiteral("@!"));
  product_->installEventFilter(this);
  description_ = pictureField(fields, QStringLiteral("@!"));
  vat_ = pictureField(fields, QStringLiteral("99.99"));
  warehouse_ = pictureField(fields, warehousePicture);
  quantity_ = pictureField(fields, QStringLiteral("9,999,999.99"));
  unit_ = new QLabel(fields);
  cost_ = pictureField(fields, QStringLiteral("99,999,999,999.99"));
  inventory::layOutLineFields(fields, {{"Producto", product_},
                                       {"Descripción", description_},
                                       {"IVA", vat_},
                                       {"Bd", warehouse_},
                                       {"Cantidad", quantity_},
                                       {"Unidad", unit_},
                                       {"Costo Unit.", cost_}});

  inventory::LineArea::Setup setup;
  setup.columns = {GridColumn::field(QStringLiteral("CODIGO"), "NO_PARTE"),
                   GridColumn::field(QStringLiteral("DESCRIPCION"), "DESCRIP").withWidthChars(28),
                   GridColumn::field(QStringLiteral("BD"), "BOD"),
                   GridColumn::field(QStringLiteral("IVA"), "IVA").withPicture(QStringLiteral("99.99")),
                   GridColumn::field(QStringLiteral("CANTIDAD"), "CANTIDAD").withPicture(QStringLiteral("9,999,999.99")),
                   GridColumn::field(QStringLiteral("UNIDAD"), "UNIDAD"),
                   GridColumn::field(QStringLiteral("PR.UNIT"), "PRECI_UNI").withPicture(QStringLiteral("99,999,999.99")),
                   GridColumn::field(QStringLiteral("TOTAL"), "COSTO_TOT").withPicture(QStringLiteral("9,999,999,999.99"))};
  setup.quantityColumn = 4;
  setup.valueColumn = 7;
  lines_ = new inventory::LineArea(s_, inv.entry(), fields, product_, std::move(setup), this);
  lines_->showLine = [this] { showLine(); };
  lines_->takeLine = [this] { return takeLine(); };

  discountAmount_ = amountLabel(this);
  net_ = amountLabel(this);
  vatTotal_ = amountLabel(this);
  total_ = amountLabel(this);
  auto* totals = inventory::amountsRow(
      this, {{"Descuento:", discountAmount_}, {"Neto:", net_}, {"IVA:", vatTotal_}, {"Total:", total_}});

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(head);
  layout->addWidget(lines_, 1);
  layout->addLayout(totals);

  inventory::nameAfterValues({{number_, "MNUMERO"},
                              {date_, "MEMISION"},
                              {supplier_, "MCODIGO"},
                              {payment_, "MTIPO"},
                              {days_, "MDIAS"},
                              {due_, "MVENCE"},
                              {discounts_[0], "MDESC1"},
                              {discounts_[1], "MDESC2"},
                              {discounts_[2], "MDESC3"},
                              {observations_, "MOBSERVAC"},
                              {product_, "MNO_PARTE"},
                              {description_, "MDESCRIP"},
                              {vat_, "MIVA"},
                              {warehouse_, "MBOD"},
                              {quantity_, "MCANTIDAD"},
                              {cost_, "MPRECI_UNI"}});

  inventory::chainTabOrder({number_, date_, supplier_, payment_, days_, due_, discounts_[0], discounts_[1],
                            discounts_[2], observations_, product_, description_, vat_, warehouse_, quantity_, cost_});

  number_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MNUMERO", v);
    return invoiceShown().numberLeft();
  });
  date_->setValidation([this](const Value& v) {
    if (!v.isDate() || v.date().isEmpty()) return false;
    s_.rt.vars().set("MEMISION", v);
    invoiceShown().dateLeft();
    invoiceShown().daysLeft();
    due_->setValue(s_.rt.vars().get("MVENCE"));
    lines_->refresh();
    return true;
  });
  supplier_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MCODIGO", Value(expr::utf8::toUpper(v.isText() ? v.text() : std::string())));
    const bool ok = invoiceShown().BUSCACLAVE();
    if (!ok) supplier_->setValue(Value(std::string(8, ' ')), 8);
    showHeader();
    if (ok) lines_->headerCompleted();
    lines_->refresh();
    return ok;
  });
  connect(supplier_, &PictureLineEdit::committed, this,
          [this] { supplier_->setValue(s_.rt.vars().get("MCODIGO"), 8); });
  connect(payment_, &QComboBox::activated, this, [this](int index) {
    invoiceShown().paymentChosen(index == 0 ? kCreditLabel : kCashLabel);
    showHeader();
    lines_->refresh();
  });
  days_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MDIAS", v);
    invoiceShown().daysLeft();
    due_->setValue(s_.rt.vars().get("MVENCE"));
    return true;
  });
  inventory::keepValue(s_, due_, "MVENCE");
  for (int i = 0; i < 3; ++i) {
    discounts_[i]->setValidation([this, i](const Value& v) {
      s_.rt.vars().set(kDiscountNames[i], v);
      invoiceShown().discountLeft();
      lines_->refresh();
      return true;
    });
  }
  connect(discounts_[2], &PictureLineEdit::committed, this, [this] {
    // Leaving the third discount opens the line fields (once the focus has moved on).
    QTimer::singleShot(0, lines_, [this] { lines_->openLine(); });
  });
  inventory::keepObservations(s_, observations_, "MOBSERVAC", 240);

  product_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MNO_PARTE", v);
    const bool ok = invoiceShown().productLeft();
    if (!ok) product_->setValue(Value(std::string(20, ' ')), 20);
    return ok;
  });
  connect(product_, &PictureLineEdit::committed, this, [this] { showLine(); });
  inventory::keepValue(s_, description_, "MDESCRIP");
  inventory::keepValue(s_, vat_, "MIVA");
  warehouse_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MBOD", v);
    return warehouseLeft();
  });
  inventory::keepValue(s_, quantity_, "MCANTIDAD");
  inventory::keepValue(s_, cost_, "MPRECI_UNI");

  connect(lines_, &inventory::LineArea::linesChanged, this, &PurchaseInvoiceForm::showTotals);
  connect(lines_, &inventory::LineArea::finishRequested, this, [this] {
    escapePressed_ = false;
    reject();
  });
  lines_->updateControls();
}

// --- values shown ------------------------------------------------------------------

void PurchaseInvoiceForm::showHeader() {
  auto& vars = s_.rt.vars();
  auto text = [this](const char* name) { return inventory::valueText(s_, name); };
  number_->setValue(vars.get("MNUMERO"), 8);
  date_->setValue(vars.get("MEMISION"));
  supplier_->setValue(vars.get("MCODIGO"), 8);
  static_cast<ui::qt::ElidedLabel*>(name_)->setFullText(text("MEMPRESA"));
  nit_->setText(text("MNIT"));
  const bool credit = invoiceShown().credit();
  payment_->setCurrentIndex(credit ? 0 : 1);
  days_->setValue(Value(vars.get("MDIAS").isNumber() ? vars.get("MDIAS").number() : expr::Number()), 3, 0);
  due_->setValue(vars.get("MVENCE"));
  days_->setEnabled(credit);
  due_->setEnabled(credit);
  for (int i = 0; i < 3; ++i) discounts_[i]->setValue(vars.get(kDiscountNames[i]), 5, 2);
  inventory::showObservations(s_, observations_, "MOBSERVAC");
}

void PurchaseInvoiceForm::showLine() {
  auto& vars = s_.rt.vars();
  auto number = [this](const char* name) { return inventory::valueNumber(s_, name); };
  product_->setValue(vars.get("MNO_PARTE"), 20);
  description_->setValue(vars.get("MDESCRIP"), 40);
  vat_->setValue(Value(number("MIVA")), 5, 2);
  warehouse_->setValue(vars.get("MBOD"), 1);
  quantity_->setValue(Value(number("MCANTIDAD")), 12, 2);
  unit_->setText(inventory::valueText(s_, "MUNIDAD"));
  cost_->setValue(Value(number("MPRECI_UNI")), 17, 2);
}

void PurchaseInvoiceForm::showTotals() {
  inventory::showAmounts(
      s_, {{discountAmount_, "NTOTDSC"}, {net_, "NFACNET"}, {vatTotal_, "NTOTIVA"}, {total_, "NSUMFAC"}});
}

bool PurchaseInvoiceForm::takeLine() { return inventory::commitFocusedLineField(this, *lines_); }

// --- events ------------------------------------------------------------------

void PurchaseInvoiceForm::lookupField(PictureLineEdit* f, const char* variable, int width) {
  inventory::pickIntoField(s_, f, variable, width);
}

bool PurchaseInvoiceForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4 &&
      (watched == supplier_ || watched == product_)) {
    if (watched == supplier_)
      lookupField(supplier_, "MCODIGO", 8);
    else
      lookupField(product_, "MNO_PARTE", 20);
    return true;
  }
  return Screen::eventFilter(watched, event);
}

void PurchaseInvoiceForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) escapePressed_ = true;
  Screen::keyPressEvent(event);
}

}  // namespace orv::purchasing
