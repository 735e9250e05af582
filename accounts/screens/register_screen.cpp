// LSTTERCEROS: the register screen of clients and suppliers.
#include "accounts/screens/register_screen.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/list_helpers.h"
#include "accounts/logic/movement.h"
#include "accounts/screens/counterparty_form.h"
#include "accounts/screens/report_choice_dialog.h"
#include "accounts/screens/search_dialog.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "shell/logic/rights.h"
#include "shell/screens/button_rights.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::accounts {

using ui::qt::GridColumn;

namespace {

struct PanelField {
  const char* label;
  const char* variable;
};

constexpr PanelField kPanel[] = {{"Código:", "MCODIGO"},         {"Nombre:", "MEMPRESA"},
                                 {"NIT / CC:", "MNIT"},           {"Representante:", "MREPRESENT"},
                                 {"Contacto:", "MCONTACTO1"},     {"Dirección:", "MDIRECCION"},
                                 {"Teléfonos:", "MTELEFONOS"},    {"Ciudad:", "MCIUDAD"},
                                 {"Días de crédito:", "MDIAS"},   {"Lista de precios:", "MPRECIO"}};

QString bufferText(datastore::Session& s, const char* name) {
  const expr::Value* v = s.rt.vars().find(name);
  if (!v) return {};
  if (v->isNumber()) return ui::qt::formatValue(*v, QStringLiteral("999"));
  return v->isText() ? ui::qt::toQt(datastore::trimRight(v->text())) : QString();
}

}  // namespace

RegisterScreen::RegisterScreen(std::unique_ptr<CounterpartyRegister> reg, QWidget* parent)
    : QDialog(parent),
      reg_(std::move(reg)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(reg_->counterparties(), &reg_->session().rt)) {
  const AccountKind& kind = reg_->kind();
  setWindowTitle(ui::qt::toQt(kind.registerTitle));
  order_ = new QComboBox(this);
  for (const std::string& l : orderLabels(kind.dpto)) order_->addItem(ui::qt::toQt(l));

  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setColumns({GridColumn::field(QStringLiteral("CODIGO"), "CODIGO"),
                     GridColumn::field(QStringLiteral("NOMBRE"), "EMPRESA"),
                     GridColumn::field(QStringLiteral("NIT / CC"), "NIT"),
                     GridColumn::field(QStringLiteral("REPRESENTANTE"), "REPRESENT"),
                     GridColumn::field(QStringLiteral("CONTACTO"), "CONTACTO1"),
                     GridColumn::field(QStringLiteral("DIRECCION"), "DIRECCION"),
                     GridColumn::field(QStringLiteral("TELEFONOS"), "TELEFONOS"),
                     GridColumn::field(QStringLiteral("FAX"), "FAX"),
                     GridColumn::field(QStringLiteral("CIUDAD"), "CIUDAD"),
                     GridColumn::field(QStringLiteral("EMAIL"), "EMAIL")});
  grid_->setFrozenColumns(2);
  grid_->setSortColumn(0);
  grid_->setSource(source_.get());
  grid_->setMinimumSize(560, 360);

  panel_ = new QFormLayout;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    values_[i] = new ui::qt::ElidedLabel(this);
    panel_->addRow(QString::fromUtf8(kPanel[i].label), values_[i]);
  }
  balance_ = new QLabel(this);
  QFont bold = balance_->font();
  bold.setBold(true);
  balance_->setFont(bold);
  balance_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  panel_->addRow(QStringLiteral("Saldo:"), balance_);

  const char* captions[] = {"&Nuevo", "&Modificar", "&Borrar", "B&uscar", "&Informes", "&Salir"};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buttons_[i]->setAutoDefault(false);
  }
  buttons_[4]->setToolTip(QStringLiteral(
      "Datos Generales, Saldos, Detalle Saldos y\nVencimientos de Cuentas por Cobrar"));

  auto* left = new QVBoxLayout;
  left->addWidget(order_);
  left->addWidget(grid_, 1);
  auto* right = new QVBoxLayout;
  right->addLayout(panel_);
  right->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(left, 3);
  top->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  for (QPushButton* b : buttons_) bottom->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);

  connect(order_, &QComboBox::currentIndexChanged, this, &RegisterScreen::orderChosen);
  connect(grid_, &ui::qt::BrowseGrid::currentRowChanged, this, &RegisterScreen::showCurrent);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, &RegisterScreen::modifyRow);
  connect(buttons_[0], &QPushButton::clicked, this, &RegisterScreen::newRow);
  connect(buttons_[1], &QPushButton::clicked, this, &RegisterScreen::modifyRow);
  connect(buttons_[2], &QPushButton::clicked, this, &RegisterScreen::deleteRow);
  connect(buttons_[3], &QPushButton::clicked, this, &RegisterScreen::searchRow);
  connect(buttons_[4], &QPushButton::clicked, this, &RegisterScreen::reports);
  connect(buttons_[5], &QPushButton::clicked, this, &QDialog::accept);
  modifyAllowed_ = shell::PUTPASS2BT(shell::currentRights(reg_->session().rt), kind.dpto,
                                     {buttons_[0], buttons_[1], buttons_[2], buttons_[3], buttons_[4]}, grid_);
  grid_->goTop();
  showCurrent();
  grid_->setFocus();
}

RegisterScreen::~RegisterScreen() { grid_->setSource(nullptr); }

void RegisterScreen::showCurrent() {
  reg_->loadBuffers();
  datastore::Session& s = reg_->session();
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i]->setFullText(bufferText(s, kPanel[i].variable));
  balance_->setText(ui::qt::formatValue(expr::Value(reg_->balance()), QStringLiteral("@K 99,999,999,999.99")));
}

void RegisterScreen::orderChosen(int index) {
  if (index < 0) return;
  const int order = reg_->setOrder(ui::qt::fromQt(order_->itemText(index)));
  if (order == 0) return;
  // The representative's order marks the representative's column.
  grid_->setSortColumn(order == 3 ? 3 : order - 1);
  afterChange();
}

void RegisterScreen::afterChange() {
  source_->reload();
  grid_->refresh();
  showCurrent();
  grid_->setFocus();
}

void RegisterScreen::newRow() {
  CounterpartyForm::run(*reg_, 'N', this);
  afterChange();
}

void RegisterScreen::modifyRow() {
  if (!modifyAllowed_ || !buttons_[1]->isEnabled() || reg_->counterparties().eof()) return;
  CounterpartyForm::run(*reg_, 'M', this);
  afterChange();
}

void RegisterScreen::deleteRow() {
  if (reg_->counterparties().eof()) return;
  reg_->remove();
  afterChange();
}

void RegisterScreen::searchRow() {
  SearchDialog::run(reg_->counterparties(), CounterpartyRegister::searchFields(), CounterpartyRegister::searchLabels(),
                    this);
  afterChange();
}

void RegisterScreen::reports() { ReportChoiceDialog::run(reg_->session(), this); }

void RegisterScreen::run(datastore::Session& s, const AccountKind& kind, QWidget* parent) {
  auto reg = CounterpartyRegister::open(s, kind);
  if (!reg) return;
  RegisterScreen screen(std::move(reg), parent);
  screen.exec();
}

}  // namespace orv::accounts
