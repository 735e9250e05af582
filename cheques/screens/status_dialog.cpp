// ESTADCHEQ.
#include "cheques/screens/status_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cheques/logic/cheque_register.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/qt_text.h"

namespace orv::cheques {

using expr::Value;
using ui::qt::GridColumn;

namespace {

const QString kAmount = QStringLiteral("9,999,999,999.99");

}  // namespace

StatusDialog::StatusDialog(const std::string& title, ChequeStatus status, QWidget* parent)
    : QDialog(parent), status_(std::move(status)) {
  setWindowTitle(ui::qt::toQt(title));
  order_ = new QComboBox(this);
  order_->addItem(QStringLiteral("Número de Cheque"));
  order_->addItem(QStringLiteral("Fecha Depósito"));
  grid_ = new ui::qt::ArrayGrid(this);
  grid_->setColumns({GridColumn::element(QStringLiteral("Cheq.Número"), 0).withWidthChars(12),
                     GridColumn::element(QStringLiteral("Referencia"), 1).withWidthChars(10),
                     GridColumn::element(QStringLiteral("Fecha Giro"), 2).withWidthChars(11),
                     GridColumn::element(QStringLiteral("Fecha Dep."), 3).withWidthChars(11),
                     GridColumn::element(QStringLiteral("Banco"), 4).withWidthChars(18),
                     GridColumn::element(QStringLiteral("Valor Cheque"), 5).withPicture(kAmount),
                     GridColumn::element(QStringLiteral("Saldo Cheque"), 6).withPicture(kAmount),
                     GridColumn::element(QStringLiteral("Saldo Total"), 7).withPicture(kAmount)});
  grid_->setFootersVisible(true);
  grid_->setMinimumSize(1000, 300);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  exit->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(order_, 0, Qt::AlignLeft);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  connect(order_, &QComboBox::currentIndexChanged, this,
          [this](int index) { setOrder(index == 1 ? StatusOrder::DepositDate : StatusOrder::Number); });
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  setOrder(StatusOrder::Number);
  grid_->setFocus();
}

void StatusDialog::setOrder(StatusOrder order) {
  ORDENABRWCH(status_, order);
  grid_->setSortColumn(order == StatusOrder::Number ? 0 : 3);
  showRows(status_);
}

void StatusDialog::showRows(const ChequeStatus& st) {
  std::vector<ui::qt::ValueRow> rows;
  for (const ChequeStatusRow& r : st.rows)
    rows.push_back({Value(r.number), Value(r.reference), Value(r.emision), Value(r.vence), Value(r.bank),
                    Value(r.value), Value(r.balance), Value(r.cumulative)});
  grid_->setRows(std::move(rows));
  grid_->setFooter(0, QStringLiteral("#Mv:") +
                          ui::qt::formatValue(Value(static_cast<std::int64_t>(st.rows.size())), QStringLiteral("9,999")));
  grid_->setFooter(5, ui::qt::formatValue(Value(st.valuesTotal), QStringLiteral("9,999,999.99")));
  grid_->setFooter(7, ui::qt::formatValue(Value(st.lastCumulative), kAmount));
  grid_->goTop();
  grid_->refresh();
}

bool StatusDialog::run(ChequeRegister& reg, QWidget* parent) {
  ChequeStatus st = reg.status();
  if (st.movements == 0) return false;
  StatusDialog d(reg.statusTitle(), std::move(st), parent);
  d.exec();
  return true;
}

}  // namespace orv::cheques
