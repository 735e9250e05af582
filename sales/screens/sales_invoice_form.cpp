// The fields, lines, stock panel and totals the sales invoice screen and
// its correction share.
#include "sales/screens/sales_invoice_form.h"

#include <QCheckBox>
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
#include "sales/logic/sales_invoice.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::sales {

using expr::Value;
using inventory::amountLabel;
using inventory::pictureField;
using ui::qt::GridColumn;
using ui::qt::PictureLineEdit;

// Only stores the session. Widgets are created by build, which a derived load calls once
// invoiceShown has an invoice to return.
SalesInvoiceForm::SalesInvoiceForm(datastore::Session& s, QWidget* parent) : Screen(parent), s_(s) {}

SalesInvoiceForm::~SalesInvoiceForm() = default;

// The defaults delegate to the invoice shown; the correction screen overrides both to go through
// its SalesEdit.
bool SalesInvoiceForm::clientLeft() { return invoiceShown().clientLeft(); }

bool SalesInvoiceForm::warehouseLeft() { return invoiceShown().warehouseLeft(); }

// --- building ------------------------------------------------------------------

void SalesInvoiceForm::build(const QString& warehousePicture) {
  // build requires invoiceShown to be valid: its entry() is handed to the line area below.
  SalesInvoice& inv = invoiceShown();
  // Header.
  number_ = pictureField(this, QStringLiteral("@!"));
  date_ = pictureField(this, QStringLiteral("@K 99-99-9999"));
  client_ = pictureField(this, QStringLiteral("@!"));
  name_ = new ui::qt::ElidedLabel(this);
  nit_ = new QLabel(this);
  address_ = new ui::qt::ElidedLabel(this);
  // Item order matters: index 0 is credit and index 1 is cash, and both showHeader and
  // paymentChosen map indexes that way.
  payment_ = new QComboBox(this);
  payment_->addItem(QString::fromUtf8(kCreditLabel));
  payment_->addItem(QString::fromUtf8(kCashLabel));
  days_ = pictureField(this, QStringLiteral("999"));
  due_ = pictureField(this, QStringLiteral("99-99-9999"));
  discount_ = pictureField(this, QStringLiteral("99.99"));
  priceList_ = pictureField(this, QStringLiteral("@!"));
  annul_ = new QCheckBox(QStringLiteral("A&nular"), this);
  observations_ = inventory::observationsBox(this, 3);
  // Client and product are filtered so that eventFilter can turn F4 on them into a lookup.
  client_->installEventFilter(this);

  auto* head = new QGroupBox(this);
  auto* hg = new QGridLayout(head);
  hg->addWidget(new QLabel(QStringLiteral("Número:"), head), 0, 0);
  hg->addWidget(number_, 0, 1);
  hg->addWidget(new QLabel(QStringLiteral("Fecha:"), head), 0, 2);
  hg->addWidget(date_, 0, 3);
  hg->addWidget(new QLabel(QStringLiteral("Cliente:"), head), 1, 0);
  hg->addWidget(client_, 1, 1);
  hg->addWidget(name_, 1, 2, 1, 4);
  hg->addWidget(new QLabel(QStringLiteral("Nit:"), head), 2, 0);
  hg->addWidget(nit_, 2, 1);
  hg->addWidget(address_, 2, 2, 1, 4);
  hg->addWidget(new QLabel(QStringLiteral("Forma de pago:"), head), 3, 0);
  hg->addWidget(payment_, 3, 1);
  hg->addWidget(new QLabel(QStringLiteral("Días:"), head), 3, 2);
  hg->addWidget(days_, 3, 3);
  hg->addWidget(new QLabel(QStringLiteral("Vence:"), head), 3, 4);
  hg->addWidget(due_, 3, 5);
  hg->addWidget(new QLabel(QStringLiteral("Descuento %:"), head), 4, 0);
  hg->addWidget(discount_, 4, 1);
  hg->addWidget(new QLabel(QStringLiteral("Lista de precios:"), head), 4, 2);
  hg->addWidget(priceList_, 4, 3);
  hg->addWidget(annul_, 4, 5);
  hg->addWidget(new QLabel(QStringLiteral("Observaciones:"), head), 5, 0);
  hg->addWidget(observations_, 5, 1, 1, 5);
  hg->setColumnStretch(5, 1);

  // Line fields.
  auto* fields = new QWidget(this);
  product_ = pictureField(fields, QStringLiteral("@!"));
  product_->installEventFilter(this);
  description_ = pictureField(fields, QStringLiteral("@!"));
  vat_ = pictureField(fields, QStringLiteral("99.99"));
  // The warehouse picture comes from the caller; the correction screen passes "9".
  warehouse_ = pictureField(fields, warehousePicture);
  quantity_ = pictureField(fields, QStringLiteral("9,999,999.99"));
  unit_ = new QLabel(fields);
  price_ = pictureField(fields, QStringLiteral("99,999,999,999.99"));
  lineDiscount_ = pictureField(fields, QStringLiteral("99.99"));
  inventory::layOutLineFields(fields, {{"Producto", product_},
                                       {"Descripción", description_},
                                       {"IVA", vat_},
                                       {"Bd", warehouse_},
                                       {"Cantidad", quantity_},
                                       {"Unidad", unit_},
                                       {"Precio Unit.", price_},
                                       {"Dsc %", lineDiscount_}});

  inventory::LineArea::Setup setup;
  setup.columns = {GridColumn::field(QStringLiteral("CODIGO"), "NO_PARTE"),
                   GridColumn::field(QStringLiteral("DESCRIPCION"), "DESCRIP").withWidthChars(28),
                   GridColumn::field(QStringLiteral("BD"), "BOD"),
                   GridColumn::field(QStringLiteral("IVA"), "IVA").withPicture(QStringLiteral("99.99")),
                   GridColumn::field(QStringLiteral("CANTIDAD"), "CANTIDAD").withPicture(QStringLiteral("9,999,999.99")),
                   GridColumn::field(QStringLiteral("UNIDAD"), "UNIDAD"),
                   GridColumn::field(QStringLiteral("PR.UNIT"), "PRECI_UNI").withPicture(QStringLiteral("999,999,999.99")),
                   GridColumn::field(QStringLiteral("DSC"), "DSCTITEM").withPicture(QStringLiteral("99.99")),
                   GridColumn::field(QStringLiteral("TOTAL"), "PRECI_TOT").withPicture(QStringLiteral("9,999,999,999.99"))};
  // Indexes into setup.columns: 4 is CANTIDAD and 8 is TOTAL.
  setup.quantityColumn = 4;
  setup.valueColumn = 8;
  // The line area works over the invoice's entry, with product_ as its first field. showLine and
  // takeLine are handed to it as callbacks so it can redraw and commit the fields of this form.
  lines_ = new inventory::LineArea(s_, inv.entry(), fields, product_, std::move(setup), this);
  lines_->showLine = [this] { showLine(); };
  lines_->takeLine = [this] { return takeLine(); };

  stock_ = inventory::stockPanel(this);

  discountAmount_ = amountLabel(this);
  net_ = amountLabel(this);
  vatTotal_ = amountLabel(this);
  total_ = amountLabel(this);
  auto* totals = inventory::amountsRow(
      this, {{"Descuento:", discountAmount_}, {"Neto:", net_}, {"IVA:", vatTotal_}, {"Total:", total_}});

  auto* middle = new QHBoxLayout;
  middle->addWidget(lines_, 1);
  middle->addWidget(stock_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(head);
  layout->addLayout(middle, 1);
  layout->addLayout(totals);

  // Named after the values they edit.
  inventory::nameAfterValues({{number_, "MNUMERO"},
                              {date_, "MEMISION"},
                              {client_, "MCODIGO"},
                              {payment_, "MTIPO"},
                              {days_, "MDIAS"},
                              {due_, "MVENCE"},
                              {discount_, "MDSCTO"},
                              {priceList_, "CPRECIO"},
                              {annul_, "LANULA"},
                              {observations_, "MOBSERVAC"},
                              {product_, "MNO_PARTE"},
                              {description_, "MDESCRIP"},
                              {vat_, "MIVA"},
                              {warehouse_, "MBOD"},
                              {quantity_, "MCANTIDAD"},
                              {price_, "MPRECI_UNI"},
                              {lineDiscount_, "MDSCTITEM"}});

  // Keyboard order: the header as the user fills it, then the line fields.
  inventory::chainTabOrder({number_, date_, client_, payment_, days_, due_, discount_, priceList_, annul_,
                            observations_, product_, description_, vat_, warehouse_, quantity_, price_, lineDiscount_});

  // Header fields: each one leaves its value in its named value and runs its rule.
  date_->setValidation([this](const Value& v) {
    // A value that is not a date, or an empty date, is rejected. A valid date is stored in
    // MEMISION before dateLeft runs, then the lines are refreshed.
    if (!v.isDate() || v.date().isEmpty()) return false;
    s_.rt.vars().set("MEMISION", v);
    invoiceShown().dateLeft();
    lines_->refresh();
    return true;
  });
  client_->setValidation([this](const Value& v) {
    // The code is upper-cased before it is stored. When clientLeft rejects it, the field is
    // blanked to 8 spaces. The header is redrawn either way, but the line area hears of a
    // completed header only on success.
    s_.rt.vars().set("MCODIGO", Value(expr::utf8::toUpper(v.isText() ? v.text() : std::string())));
    const bool ok = clientLeft();
    if (!ok) client_->setValue(Value(std::string(8, ' ')), 8);
    showHeader();
    if (ok) lines_->headerCompleted();
    lines_->refresh();
    return ok;
  });
  // After a commit the field shows MCODIGO again, so any value clientLeft left there replaces what
  // was typed.
  connect(client_, &PictureLineEdit::committed, this, [this] { client_->setValue(s_.rt.vars().get("MCODIGO"), 8); });
  connect(payment_, &QComboBox::activated, this, &SalesInvoiceForm::paymentChosen);
  days_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MDIAS", v);
    invoiceShown().daysLeft();
    // daysLeft works from MDIAS, and the due field then shows the MVENCE it leaves.
    due_->setValue(s_.rt.vars().get("MVENCE"));
    return true;
  });
  inventory::keepValue(s_, due_, "MVENCE");
  discount_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MDSCTO", v);
    invoiceShown().discountLeft();
    lines_->refresh();
    return true;
  });
  connect(discount_, &PictureLineEdit::committed, this, [this] {
    // Leaving the header discount opens the line fields (once the focus has moved on).
    QTimer::singleShot(0, lines_, [this] { lines_->openLine(); });
  });
  priceList_->setValidation([this](const Value& v) {
    s_.rt.vars().set("CPRECIO", v);
    // The value is accepted only when priceListLeft returns true.
    return invoiceShown().priceListLeft();
  });
  // Unlike the fields, the annul mark is stored as soon as it is toggled, not when the focus
  // leaves it.
  connect(annul_, &QCheckBox::toggled, this, [this](bool on) { s_.rt.vars().set("LANULA", Value(on)); });
  inventory::keepObservations(s_, observations_, "MOBSERVAC", 240);

  // Line fields.
  product_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MNO_PARTE", v);
    const bool ok = invoiceShown().productLeft();
    // A rejected product blanks the field to 20 spaces, the product width used throughout.
    if (!ok) product_->setValue(Value(std::string(20, ' ')), 20);
    return ok;
  });
  // After the product commits, every line field is redrawn from the session values, so whatever
  // productLeft stored there shows.
  connect(product_, &PictureLineEdit::committed, this, [this] { showLine(); });
  inventory::keepValue(s_, description_, "MDESCRIP");
  inventory::keepValue(s_, vat_, "MIVA");
  warehouse_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MBOD", v);
    return warehouseLeft();
  });
  quantity_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MCANTIDAD", v);
    // A quantity is accepted only when CHECSTKBOD approves it for the chosen warehouse.
    return invoiceShown().CHECSTKBOD();
  });
  inventory::keepValue(s_, price_, "MPRECI_UNI");
  inventory::keepValue(s_, lineDiscount_, "MDSCTITEM");

  connect(lines_, &inventory::LineArea::linesChanged, this, &SalesInvoiceForm::showTotals);
  connect(lines_, &inventory::LineArea::finishRequested, this, [this] {
    // Clearing the flag first makes a finish request from the line area reach reject as a close
    // that did not come from Escape.
    escapePressed_ = false;
    reject();
  });
  lines_->updateControls();
}

// --- values shown ------------------------------------------------------------------

void SalesInvoiceForm::showHeader() {
  auto& vars = s_.rt.vars();
  auto text = [this](const char* name) { return inventory::valueText(s_, name); };
  // Number and client are shown 8 characters wide, the width used when the client is blanked and
  // looked up.
  number_->setValue(vars.get("MNUMERO"), 8);
  date_->setValue(vars.get("MEMISION"));
  client_->setValue(vars.get("MCODIGO"), 8);
  static_cast<ui::qt::ElidedLabel*>(name_)->setFullText(text("MEMPRESA"));
  nit_->setText(text("MNIT"));
  QStringList where;
  // Only non-empty parts are joined. For example, an address and a city with no phone give
  // "address - city".
  for (const char* name : {"MDIRECCION", "MTELEFONOS", "MCIUDAD"})
    if (!text(name).isEmpty()) where << text(name);
  static_cast<ui::qt::ElidedLabel*>(address_)->setFullText(where.join(QStringLiteral(" - ")));
  // Days and due date can be edited only on credit; on cash they stay visible but disabled.
  const bool credit = invoiceShown().credit();
  payment_->setCurrentIndex(credit ? 0 : 1);
  // A non-numeric MDIAS is shown as a default Number rather than passed to the field as it is.
  days_->setValue(Value(vars.get("MDIAS").isNumber() ? vars.get("MDIAS").number() : expr::Number()), 3, 0);
  due_->setValue(vars.get("MVENCE"));
  days_->setEnabled(credit);
  due_->setEnabled(credit);
  discount_->setValue(vars.get("MDSCTO"), 5, 2);
  // The price list is padded to exactly one character before it is shown.
  priceList_->setValue(Value(datastore::padRight(ui::qt::fromQt(text("CPRECIO")), 1)), 1);
  annul_->setChecked(vars.get("LANULA").isLogical() && vars.get("LANULA").logical());
  inventory::showObservations(s_, observations_, "MOBSERVAC");
}

void SalesInvoiceForm::showLine() {
  auto& vars = s_.rt.vars();
  auto number = [this](const char* name) { return inventory::valueNumber(s_, name); };
  product_->setValue(vars.get("MNO_PARTE"), 20);
  description_->setValue(vars.get("MDESCRIP"), 40);
  vat_->setValue(Value(number("MIVA")), 5, 2);
  warehouse_->setValue(vars.get("MBOD"), 1);
  quantity_->setValue(Value(number("MCANTIDAD")), 12, 2);
  unit_->setText(inventory::valueText(s_, "MUNIDAD"));
  price_->setValue(Value(number("MPRECI_UNI")), 17, 2);
  lineDiscount_->setValue(Value(number("MDSCTITEM")), 5, 2);
  inventory::showStockPanel(stock_, invoiceShown().stockPanel());
}

void SalesInvoiceForm::showTotals() {
  inventory::showAmounts(
      s_, {{discountAmount_, "NTOTDSC"}, {net_, "NFACNET"}, {vatTotal_, "NTOTIVA"}, {total_, "NSUMFAC"}});
}

bool SalesInvoiceForm::takeLine() {
  // The fields left earlier committed themselves; the one being typed in
  // (a save by its accelerator key) is committed now.
  return inventory::commitFocusedLineField(this, *lines_);
}

// --- events ------------------------------------------------------------------

bool SalesInvoiceForm::lookupField(PictureLineEdit* f, const char* variable) {
  // The lookup width is 20 for the product and 8 for the client, matching the widths the fields
  // are given.
  return inventory::pickIntoField(s_, f, variable, f == product_ ? 20 : 8);
}

bool SalesInvoiceForm::eventFilter(QObject* watched, QEvent* event) {
  // F4 on the client or the product is consumed after the lookup; every other event goes to the
  // base filter.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4 &&
      (watched == client_ || watched == product_)) {
    lookupField(static_cast<PictureLineEdit*>(watched), watched == client_ ? "MCODIGO" : "MNO_PARTE");
    return true;
  }
  return Screen::eventFilter(watched, event);
}

void SalesInvoiceForm::keyPressEvent(QKeyEvent* event) {
  // Escape is recorded before the base class handles the key, because that handling can reach
  // reject, where derived screens read the flag.
  if (event->key() == Qt::Key_Escape) escapePressed_ = true;
  Screen::keyPressEvent(event);
}

void SalesInvoiceForm::paymentChosen(int index) {
  // Index 0 maps to the credit label and any other index to cash. The header is then redrawn,
  // since days and due date depend on the term.
  invoiceShown().paymentChosen(index == 0 ? kCreditLabel : kCashLabel);
  showHeader();
  lines_->refresh();
}

}  // namespace orv::sales
