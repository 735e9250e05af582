// LSTCHEQUES: the cheque register screen.
#include "cheques/screens/cheque_register_screen.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/logic/movement.h"
#include "cheques/logic/cheque_register.h"
#include "cheques/screens/search3_dialog.h"
#include "cheques/screens/series_dialog.h"
#include "cheques/screens/status_dialog.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::cheques {

using ui::qt::GridColumn;
using ui::qt::RowSource;

namespace {

ChequeRegisterScreen* gActive = nullptr;

std::string rowCode(RowSource& r) {
  const expr::Value v = r.value(r.fieldIndex("CODIGO"));
  return v.isText() ? v.text() : std::string();
}

}  // namespace

ChequeRegisterScreen* ChequeRegisterScreen::active() { return gActive; }

ChequeRegisterScreen::ChequeRegisterScreen(std::unique_ptr<ChequeRegister> reg, QWidget* parent)
    : QDialog(parent),
      reg_(std::move(reg)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(reg_->summary(), &reg_->session().rt)) {
  const ChequeKind& kind = reg_->kind();
  setWindowTitle(ui::qt::toQt(kind.registerTitle));
  order_ = new QComboBox(this);
  for (const std::string& l : registerOrderLabels()) order_->addItem(ui::qt::toQt(l));

  ChequeTables& t = reg_->tables();
  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setColumns({GridColumn::field(QStringLiteral("CODIGO"), "CODIGO"),
                     GridColumn::computed(QStringLiteral("NOMBRE"),
                                          [&t](RowSource& r) { return expr::Value(t.party(rowCode(r)).name); })
                         .withWidthChars(34),
                     GridColumn::computed(QStringLiteral("NIT / CC"),
                                          [&t](RowSource& r) { return expr::Value(t.party(rowCode(r)).nit); })
                         .withWidthChars(16)});
  grid_->setSortColumn(0);
  grid_->setSource(source_.get());
  grid_->setMinimumSize(520, 340);

  const char* labels[] = {"Código:", "Nombre:", "NIT / CC:", "Representante:",
                          "Contacto:", "Dirección:", "Teléfonos:", "Ciudad:"};
  auto* panel = new QFormLayout;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    values_[i] = new QLabel(this);
    values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel->addRow(QString::fromUtf8(labels[i]), values_[i]);
  }
  total_ = new QLabel(this);
  QFont bold = total_->font();
  bold.setBold(true);
  total_->setFont(bold);
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  panel->addRow(QStringLiteral("Cheques:"), total_);

  const char* captions[] = {"&Estado", "&Nuevo", "B&uscar", "&Salir"};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buttons_[i]->setAutoDefault(false);
  }
  buttons_[0]->setToolTip(ui::qt::toQt(kind.statusHint));
  buttons_[1]->setToolTip(QStringLiteral("Ingresar nuevo[s] cheque[s]"));

  auto* left = new QVBoxLayout;
  left->addWidget(order_);
  left->addWidget(grid_, 1);
  auto* right = new QVBoxLayout;
  right->addLayout(panel);
  right->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(left, 3);
  top->addLayout(right, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  for (QPushButton* b : buttons_) bottom->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);

  connect(order_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && COMBO3INDEX(reg_->summary(), ui::qt::fromQt(order_->itemText(index))) > 0) {
      grid_->setSortColumn(0);
      recount();
    }
  });
  connect(grid_, &ui::qt::BrowseGrid::currentRowChanged, this, &ChequeRegisterScreen::showCurrent);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, &ChequeRegisterScreen::showStatus);
  connect(buttons_[0], &QPushButton::clicked, this, &ChequeRegisterScreen::showStatus);
  connect(buttons_[1], &QPushButton::clicked, this, &ChequeRegisterScreen::newSeries);
  connect(buttons_[2], &QPushButton::clicked, this, &ChequeRegisterScreen::searchRow);
  connect(buttons_[3], &QPushButton::clicked, this, &QDialog::accept);
  gActive = this;
  grid_->goTop();
  showCurrent();
  grid_->setFocus();
}

ChequeRegisterScreen::~ChequeRegisterScreen() {
  if (gActive == this) gActive = nullptr;
  grid_->setSource(nullptr);
}

void ChequeRegisterScreen::showCurrent() {
  reg_->loadBuffers();
  const PartyData p = reg_->currentParty();
  const std::string texts[] = {p.code, p.name, p.nit, p.represent, p.contact, p.address, p.phones, p.city};
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i]->setText(ui::qt::toQt(texts[i]));
  total_->setText(ui::qt::formatValue(expr::Value(reg_->currentTotal()), QStringLiteral("@K 9,999,999,999.99")));
}

void ChequeRegisterScreen::recount() {
  source_->reload();
  grid_->refresh();
  showCurrent();
  grid_->setFocus();
}

void ChequeRegisterScreen::showStatus() {
  if (reg_->summary().eof()) return;
  StatusDialog::run(*reg_, this);
  recount();
}

void ChequeRegisterScreen::newSeries() {
  std::string code;
  expr::Number total;
  if (SeriesDialog::run(reg_->session(), reg_->kind(), this, &code, &total)) reg_->seriesRegistered(code, total);
  recount();
}

void ChequeRegisterScreen::searchRow() {
  Search3Dialog::run(*reg_, this);
  recount();
}

void ChequeRegisterScreen::run(datastore::Session& s, const ChequeKind& kind, QWidget* parent) {
  auto reg = ChequeRegister::open(s, kind);
  if (!reg) return;
  ChequeRegisterScreen screen(std::move(reg), parent);
  screen.exec();
}

}  // namespace orv::cheques
