// ORDENPROD: the production order screen.
#include "production/screens/order_screen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/product_lookup.h"
#include "production/logic/code_lookup.h"
#include "production/logic/production_order.h"
#include "tables/work_area.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::production {

using ui::qt::PictureLineEdit;

namespace {

constexpr const char* kTitle = "Atención.....";
const QString kLimitPicture = QStringLiteral("99,999,999.99");

// Non-text values give "", text is trimmed on both sides.
std::string textOf(const expr::Value& v) { return v.isText() ? datastore::trimBoth(v.text()) : std::string(); }

}  // namespace

OrderScreen::OrderScreen(ProductionOrder& order, QWidget* parent) : QDialog(parent), order_(order) {
  setWindowTitle(QStringLiteral("Orden de Producción"));
  const OrderInput in = order.defaults();

  exit_ = new PictureLineEdit(this);
  exit_->setPicture(QStringLiteral("@!N"));
  // The warehouses start as a single blank of width 1.
  exit_->setValue(expr::Value(std::string(" ")), 1);
  exit_->setValidation([this](const expr::Value& v) { return checkWarehouse(v); });
  entry_ = new PictureLineEdit(this);
  entry_->setPicture(QStringLiteral("@!N"));
  entry_->setValue(expr::Value(std::string(" ")), 1);
  entry_->setValidation([this](const expr::Value& v) { return checkWarehouse(v); });

  product_ = new PictureLineEdit(this);
  product_->setPicture(QStringLiteral("@!"));
  product_->setValue(expr::Value(std::string(inventory::kProductCodeWidth, ' ')), inventory::kProductCodeWidth);
  product_->setValidation([this](const expr::Value& v) { return checkProduct(v); });
  description_ = new QLabel(this);
  limit_ = new QLabel(this);
  limit_->setText(ui::qt::formatValue(expr::Value(expr::Number()), kLimitPicture));
  limit_->setObjectName(QStringLiteral("limite"));

  quantity_ = new PictureLineEdit(this);
  quantity_->setPicture(QStringLiteral("99999999.99"));
  // Width 11 with 2 decimals, starting from the defaults' quantity.
  quantity_->setValue(expr::Value(in.quantity), 11, 2);
  quantity_->setValidation([this](const expr::Value& v) { return checkQuantity(v); });

  number_ = new PictureLineEdit(this);
  // Only shown: the number actually taken at posting can differ when another order takes it first.
  number_->setValue(expr::Value(order.proposedNumber()), 8);
  number_->setEnabled(false);
  date_ = new PictureLineEdit(this);
  date_->setPicture(QStringLiteral("99-99-9999"));
  date_->setValue(expr::Value(in.date));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Bodega de salida:"), exit_);
  form->addRow(QStringLiteral("Bodega de entrada:"), entry_);
  auto* productRow = new QHBoxLayout;
  productRow->addWidget(product_);
  productRow->addWidget(description_, 1);
  form->addRow(QStringLiteral("Código Artículo:"), productRow);
  form->addRow(QStringLiteral("Límite Producción:"), limit_);
  form->addRow(QStringLiteral("Cantidad:"), quantity_);
  form->addRow(QStringLiteral("Número del movimiento:"), number_);
  form->addRow(QStringLiteral("Fecha del movimiento:"), date_);

  continue_ = new QPushButton(QStringLiteral("&Continuar"), this);
  continue_->setToolTip(QStringLiteral("Continúa proceso"));
  continue_->setAutoDefault(false);
  // Stays disabled until updateLimit finds a non-zero limit.
  continue_->setEnabled(false);
  auto* cancel = new QPushButton(QStringLiteral("Ca&ncelar"), this);
  cancel->setToolTip(QStringLiteral("Cancela proceso"));
  cancel->setAutoDefault(false);
  // Cancel skips validation, so the screen can be left with a field that does not validate.
  PictureLineEdit::skipValidationOn(cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(continue_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // Committing the product or the exit warehouse may change the limit.
  connect(product_, &PictureLineEdit::committed, this, &OrderScreen::productChosen);
  connect(exit_, &PictureLineEdit::committed, this, &OrderScreen::updateLimit);
  connect(continue_, &QPushButton::clicked, this, &OrderScreen::proceed);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  exit_->setFocus();
}

bool OrderScreen::checkWarehouse(const expr::Value& v) { return inventory::CHECKLASBOD(order_.session(), textOf(v)); }

// _COD gets the typed text padded to the code width before the lookup, which writes the code
// chosen among compound products back into _COD. Only a code that productProblem accepts becomes
// chosen_.
bool OrderScreen::checkProduct(const expr::Value& v) {
  datastore::Session& s = order_.session();
  ProductionTables& t = order_.tables();
  const std::string typed = textOf(v);
  s.rt.vars().set("_COD", expr::Value(datastore::padRight(typed, inventory::kProductCodeWidth)));
  LookupRequest r;
  r.alias = std::string(t.products().alias());
  r.value = typed;
  r.field = "NO_PARTE";
  r.descriptionField = "DESCRIP";
  r.filter = "COMPUESTO";
  r.extraField = "UNIDAD";
  r.target = "_COD";
  r.title = "Productos compuestos";
  if (!PESQUISA2(s, r)) return false;
  const std::string code = textOf(s.rt.vars().get("_COD"));
  const std::string problem = order_.productProblem(code);
  if (!problem.empty()) {
    s.ui.message(problem, kTitle, ui::Icon::Warning);
    return false;
  }
  chosen_ = code;
  return true;
}

void OrderScreen::productChosen() {
  // The field may still hold what was typed while the lookup chose another code, so it is
  // rewritten with the chosen one, padded.
  if (textOf(product_->value()) != chosen_)
    product_->setValue(expr::Value(datastore::padRight(chosen_, inventory::kProductCodeWidth)),
                       inventory::kProductCodeWidth);
  tables::WorkArea& products = order_.tables().products();
  std::string name;
  // The description stays blank when the code is not found.
  if (inventory::seekProductCode(products, chosen_))
    if (auto d = products.get("DESCRIP"); d && d->isText()) name = datastore::trimRight(d->text());
  description_->setText(ui::qt::toQt(name));
  updateLimit();
}

void OrderScreen::updateLimit() {
  const std::string product = chosen_;
  const std::string warehouse = textOf(exit_->value());
  // Nothing is computed until there is a chosen product and a valid exit warehouse.
  if (product.empty() || inventory::warehouseIndex(warehouse) < 0) return;
  // The same pair as last time is not computed again, since computeLimit runs "kb2produ" once per
  // component.
  if (product == limitProduct_ && warehouse == limitWarehouse_) return;
  const LimitResult r = order_.computeLimit(product, warehouse);
  limitProduct_ = product;
  limitWarehouse_ = warehouse;
  // A failed computation counts as limit 0, which keeps Continuar disabled.
  limitValue_ = r.ok ? r.limit : expr::Number();
  if (!r.ok) order_.session().ui.message(r.problem, kTitle, ui::Icon::Stop);
  limit_->setText(ui::qt::formatValue(expr::Value(limitValue_), kLimitPicture));
  continue_->setEnabled(!limitValue_.isZero());
}

bool OrderScreen::checkQuantity(const expr::Value& v) {
  datastore::Session& s = order_.session();
  const expr::Number q = v.isNumber() ? v.number() : expr::Number();
  if (q.sign() <= 0) {
    s.ui.message("La cantidad debe ser mayor que cero", kTitle, ui::Icon::Warning);
    return false;
  }
  // The limit is compared only once one has been computed; e.g. limit 5.00 refuses 6 and accepts
  // 5.
  if (!limitProduct_.empty() && limitValue_ < q) {
    s.ui.message("La cantidad no puede superar el límite de producción (" + limitValue_.format(2) + ")", kTitle,
                 ui::Icon::Warning);
    return false;
  }
  return true;
}

void OrderScreen::proceed() {
  // Fields are committed in screen order; the first that fails gets the focus and nothing is
  // produced.
  for (PictureLineEdit* e : {exit_, entry_, product_, quantity_, date_})
    if (!e->commit()) {
      e->setFocus();
      return;
    }
  OrderInput in;
  in.product = chosen_;
  in.quantity = quantity_->value().isNumber() ? quantity_->value().number() : expr::Number();
  in.exitWarehouse = textOf(exit_->value());
  in.entryWarehouse = textOf(entry_->value());
  in.date = date_->value().isDate() ? date_->value().date() : expr::Date();
  const OrderResult r = order_.produce(in);
  if (!r.posted) {
    // The sequence may have moved meanwhile; the limit may have changed.
    number_->setValue(expr::Value(order_.proposedNumber()), 8);
    // Clearing the remembered product makes updateLimit compute again instead of skipping the
    // unchanged pair.
    limitProduct_.clear();
    updateLimit();
    return;
  }
  posted_ = true;
  datastore::Session& s = order_.session();
  // Answer 0 is "&Si"; the screen closes whether or not the listing succeeds.
  if (s.ui.ask(kListQuestion, kTitle, {"&Si", "&No"}) == 0) order_.list(r.number);
  accept();
}

// Modal; true only when an order was posted.
bool OrderScreen::run(ProductionOrder& order, QWidget* parent) {
  OrderScreen screen(order, parent);
  screen.exec();
  return screen.posted();
}

}  // namespace orv::production
