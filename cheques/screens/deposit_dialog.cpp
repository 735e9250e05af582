// CHEQ_DEP: the deposit dialog.
#include "cheques/screens/deposit_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "cheques/logic/chronology.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::cheques {

using expr::Value;
using ui::qt::GridColumn;

namespace {

const QString kAmount = QStringLiteral("9,999,999,999.99");

QString countText(std::size_t n) {
  return QStringLiteral("#Ch:") + ui::qt::formatValue(Value(static_cast<std::int64_t>(n)), QStringLiteral("9,999"));
}

}  // namespace

DepositDialog::DepositDialog(Chronology& chronology, std::vector<DepositCandidate> candidates, QWidget* parent)
    : QDialog(parent), chronology_(chronology), candidates_(std::move(candidates)) {
  setWindowTitle(QStringLiteral("Cheques a depositar"));
  auto* hint = new QLabel(QStringLiteral("Doble Click sobre el Cheque que se desea depositar"), this);
  candidatesGrid_ = new ui::qt::ArrayGrid(this);
  candidatesGrid_->setColumns({GridColumn::element(QStringLiteral("Sel"), 0).withWidthChars(3),
                               GridColumn::element(QStringLiteral("Fecha Dep."), 1),
                               GridColumn::element(QStringLiteral("Cheq.Número"), 2),
                               GridColumn::element(QStringLiteral("Banco"), 3),
                               GridColumn::element(QStringLiteral("Referencia"), 4),
                               GridColumn::element(QStringLiteral("Valor Cheque"), 5).withPicture(kAmount)});
  candidatesGrid_->setFootersVisible(true);
  candidatesGrid_->setMinimumSize(640, 180);
  auto* accept = new QPushButton(QStringLiteral("&Aceptar Selección"), this);
  accept->setToolTip(QStringLiteral("Aceptar Selección"));

  auto* chosen = new QLabel(QStringLiteral("Cheques seleccionados para depósito"), this);
  selectionGrid_ = new ui::qt::ArrayGrid(this);
  selectionGrid_->setColumns({GridColumn::element(QStringLiteral("Cheq.Número"), 0),
                              GridColumn::element(QStringLiteral("Banco"), 1),
                              GridColumn::element(QStringLiteral("Valor Cheque"), 2).withPicture(kAmount)});
  selectionGrid_->setFootersVisible(true);
  selectionGrid_->setMinimumSize(460, 120);
  selectionGrid_->view()->installEventFilter(this);

  total_ = new QLabel(this);
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* heading = new QLabel(QStringLiteral("Depósito del día"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  date_ = new ui::qt::PictureLineEdit(this);
  date_->setPicture(QStringLiteral("@ 99-99-9999"));
  date_->setValue(Value(expr::Date::today()));
  generate_ = new QPushButton(QStringLiteral("&Generar Depósito"), this);
  generate_->setToolTip(QStringLiteral("Generar Depósito"));
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  exit->setToolTip(QStringLiteral("Salir de Depósito de Cheques"));
  ui::qt::PictureLineEdit::skipValidationOn(exit);
  for (QPushButton* b : {accept, generate_, exit}) b->setAutoDefault(false);

  auto* totals = new QHBoxLayout;
  totals->addWidget(new QLabel(QStringLiteral("Total a depositar"), this));
  totals->addWidget(total_, 1);
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(heading);
  dateRow->addWidget(date_);
  dateRow->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(generate_);
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(candidatesGrid_, 1);
  layout->addWidget(accept, 0, Qt::AlignRight);
  layout->addWidget(chosen);
  layout->addWidget(selectionGrid_);
  layout->addLayout(totals);
  layout->addLayout(dateRow);
  layout->addLayout(buttons);

  connect(candidatesGrid_, &ui::qt::BrowseGrid::activated, this,
          [this] { toggleMark(candidatesGrid_->currentIndex()); });
  connect(accept, &QPushButton::clicked, this, &DepositDialog::acceptSelection);
  connect(generate_, &QPushButton::clicked, this, &DepositDialog::generate);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  showCandidates();
  showSelection();
  candidatesGrid_->setFocus();
}

void DepositDialog::showCandidates() {
  std::vector<ui::qt::ValueRow> rows;
  expr::Number total;
  for (const DepositCandidate& c : candidates_) {
    rows.push_back({Value(std::string(c.marked ? "X" : "")), Value(c.vence), Value(c.number), Value(c.bank),
                    Value(c.reference), Value(c.balance)});
    total = total + c.balance;
  }
  candidatesGrid_->setRows(std::move(rows));
  candidatesGrid_->setFooter(1, countText(candidates_.size()));
  candidatesGrid_->setFooter(5, ui::qt::formatValue(Value(total), kAmount));
  candidatesGrid_->refresh();
}

void DepositDialog::showSelection() {
  std::vector<ui::qt::ValueRow> rows;
  for (const DepositCheque& c : selection_.rows())
    rows.push_back({Value(c.number), Value(c.bank), Value(c.balance)});
  selectionGrid_->setRows(std::move(rows));
  selectionGrid_->setFooter(0, countText(selection_.rows().size()));
  selectionGrid_->setFooter(2, ui::qt::formatValue(Value(selection_.total()), kAmount));
  selectionGrid_->refresh();
  total_->setText(ui::qt::formatValue(Value(selection_.total()), kAmount));
  date_->setEnabled(!selection_.empty());
  generate_->setEnabled(!selection_.empty());
}

void DepositDialog::toggleMark(int index) {
  if (index < 0 || index >= static_cast<int>(candidates_.size())) return;
  DepositCandidate& c = candidates_[static_cast<std::size_t>(index)];
  c.marked = !c.marked;
  std::vector<ui::qt::ValueRow> rows = candidatesGrid_->rows();
  rows[static_cast<std::size_t>(index)][0] = Value(std::string(c.marked ? "X" : ""));
  candidatesGrid_->setRows(std::move(rows));
  candidatesGrid_->refreshCurrentRow();
}

void DepositDialog::acceptSelection() {
  selection_.accept(candidates_);
  showCandidates();
  showSelection();
}

void DepositDialog::removeSelected() {
  if (selection_.remove(selectionGrid_->currentIndex())) showSelection();
}

void DepositDialog::generate() {
  if (selection_.empty() || !date_->commit()) return;
  const Value v = date_->value();
  const DepositOutcome out = chronology_.deposit(v.isDate() ? v.date() : expr::Date(), selection_.rows());
  posted_ = out.posted;
  if (out.posted || !out.settled.empty()) accept();
}

bool DepositDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == selectionGrid_->view() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    removeSelected();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool DepositDialog::run(Chronology& chronology, expr::Date first, expr::Date last, QWidget* parent, bool* refused,
                        bool* posted) {
  if (refused) *refused = first > last;
  if (posted) *posted = false;
  auto candidates = chronology.candidates(first, last);
  if (!candidates) return false;
  DepositDialog d(chronology, std::move(*candidates), parent);
  d.exec();
  if (posted) *posted = d.posted();
  return true;
}

}  // namespace orv::cheques
