// LSTCHECRONO: the chronology of outstanding cheques.
#include "cheques/screens/chronology_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

#include "accounts/logic/statement_range.h"
#include "cheques/logic/chronology.h"
#include "cheques/screens/deposit_dialog.h"
#include "cheques/screens/range_dialog.h"
#include "datastore/logic/session.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::cheques {

using expr::Value;
using ui::qt::GridColumn;

namespace {

ChronologyScreen* gActive = nullptr;
const QString kAmount = QStringLiteral("9,999,999,999.99");

}  // namespace

ChronologyScreen* ChronologyScreen::active() { return gActive; }

ChronologyScreen::ChronologyScreen(std::unique_ptr<Chronology> chronology, QWidget* parent)
    : QDialog(parent),
      chronology_(std::move(chronology)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(chronology_->file(), &chronology_->tables().session().rt)) {
  const ChequeKind& kind = chronology_->kind();
  setWindowTitle(ui::qt::toQt(kind.chronologyTitle));
  range_ = new QLabel(this);
  QFont bold = range_->font();
  bold.setBold(true);
  range_->setFont(bold);
  auto* calendar = new QPushButton(QStringLiteral("..."), this);
  calendar->setToolTip(QStringLiteral("Definir Criterio de Filtro"));
  calendar->setAutoDefault(false);

  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setColumns({GridColumn::field(QStringLiteral("Fecha Dep."), "VENCE"),
                     GridColumn::field(QStringLiteral("Cheq.Número"), "NUMERO"),
                     GridColumn::field(QStringLiteral("Banco"), "BANCO"),
                     GridColumn::field(QStringLiteral("Fecha Giro"), "EMISION"),
                     GridColumn::field(QStringLiteral("Referencia"), "NUM_CHE"),
                     GridColumn::field(QStringLiteral("Valor Cheque"), "MONTO").withPicture(kAmount)});
  grid_->setFootersVisible(true);
  grid_->setSortColumn(0);
  grid_->setSource(source_.get());
  grid_->setMinimumSize(720, 320);

  partyCaption_ = new QLabel(ui::qt::toQt(kind.partyLabel), this);
  party_ = new QLabel(this);
  deposit_ = new QPushButton(QStringLiteral("&Depositar"), this);
  deposit_->setToolTip(QStringLiteral("Seleccionar Cheques a depositar"));
  auto* printButton = new QPushButton(QStringLiteral("&Imprimir"), this);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  for (QPushButton* b : {deposit_, printButton, exit}) b->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(range_);
  top->addWidget(calendar);
  top->addStretch();
  auto* partyRow = new QHBoxLayout;
  partyRow->addWidget(partyCaption_);
  partyRow->addWidget(party_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {deposit_, printButton, exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addLayout(partyRow);
  layout->addLayout(buttons);

  connect(calendar, &QPushButton::clicked, this, &ChronologyScreen::chooseRange);
  connect(grid_, &ui::qt::BrowseGrid::currentRowChanged, this, &ChronologyScreen::showCurrent);
  connect(deposit_, &QPushButton::clicked, this, &ChronologyScreen::depositCheques);
  connect(printButton, &QPushButton::clicked, this, &ChronologyScreen::print);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  gActive = this;
  recount();
  grid_->setFocus();
}

ChronologyScreen::~ChronologyScreen() {
  if (gActive == this) gActive = nullptr;
  grid_->setSource(nullptr);
}

void ChronologyScreen::showCurrent() { party_->setText(ui::qt::toQt(chronology_->currentParty())); }

void ChronologyScreen::recount() {
  chronology_->recount();
  range_->setText(ui::qt::toQt(chronology_->rangeLabel()));
  grid_->setFooter(0, QStringLiteral("#Mv:") +
                          ui::qt::formatValue(Value(static_cast<std::int64_t>(chronology_->count())), QStringLiteral("9,999")));
  grid_->setFooter(5, ui::qt::formatValue(Value(chronology_->total()), kAmount));
  source_->reload();
  grid_->goTop();
  grid_->refresh();
  showCurrent();
}

void ChronologyScreen::chooseRange() {
  const auto proposed =
      accounts::proposedRange(chronology_->firstDate(), chronology_->lastDate(), expr::Date::today());
  bool accepted = false;
  ChequeRangeDialog d(QStringLiteral("Rango de Fechas"), QString(), proposed.first, proposed.second,
                      [&](expr::Date first, expr::Date last) {
                        const auto range = accounts::proposedRange(first, last, expr::Date::today());
                        chronology_->applyRange(range.first, range.second);
                        accepted = true;
                        return true;
                      },
                      this);
  d.exec();
  if (accepted) recount();
}

void ChronologyScreen::depositCheques() {
  if (chronology_->count() == 0) return;
  const expr::Date today = expr::Date::today();
  const auto proposed = depositRangeProposal(chronology_->firstDate(), today, today);
  ChequeRangeDialog d(QStringLiteral("Rango de Fechas para depósito"), QStringLiteral("Depositar Cheques"),
                      proposed.first, proposed.second,
                      [&](expr::Date first, expr::Date last) {
                        // A cleared date takes the proposal's rules; reversed dates are refused as typed.
                        if (first.isEmpty() || last.isEmpty()) std::tie(first, last) = depositRangeProposal(first, last, today);
                        bool refused = false;
                        depositRange(first, last, &refused);
                        return !refused;
                      },
                      this);
  d.exec();
}

bool ChronologyScreen::depositRange(expr::Date first, expr::Date last, bool* refused) {
  bool posted = false;
  const bool shown = DepositDialog::run(*chronology_, first, last, this, refused, &posted);
  if (posted) recount();
  return shown;
}

void ChronologyScreen::print() {
  chronology_->print();
  source_->reload();
  grid_->refresh();
}

void ChronologyScreen::run(datastore::Session& s, const ChequeKind& kind, QWidget* parent) {
  auto chronology = Chronology::open(s, kind);
  if (!chronology) return;
  ChronologyScreen screen(std::move(chronology), parent);
  screen.exec();
}

}  // namespace orv::cheques
