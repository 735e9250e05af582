// DEF_TAB_IVA: the VAT rate table.
#include "inventory/screens/vat_table_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "inventory/logic/vat_rates.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::inventory {

VatTableDialog::VatTableDialog(datastore::Session& s, QWidget* parent) : QDialog(parent), s_(s) {
  setWindowTitle(QStringLiteral("Tabla de IVAs"));
  const VatRates current = prepareVatTable(s);
  static const char* const kLabels[] = {"IVA A: ", "IVA  B: ", "IVA  C: ", "IVA  D: "};
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("% IVA"), this), 0, 1);
  for (std::size_t i = 0; i < rates_.size(); ++i) {
    rates_[i] = new ui::qt::PictureLineEdit(this);
    rates_[i]->setPicture(QStringLiteral("@K 99.99"));
    rates_[i]->setValue(expr::Value(current[i]), 5, 2);
    grid->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), this), static_cast<int>(i) + 1, 0);
    grid->addWidget(rates_[i], static_cast<int>(i) + 1, 1);
  }
  update_ = new QRadioButton(QStringLiteral("Actualizar Base Productos"), this);
  keep_ = new QRadioButton(QStringLiteral("No actualizar Base       "), this);
  update_->setChecked(true);
  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(update_);
  layout->addWidget(keep_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &VatTableDialog::confirm);
  rates_[0]->setFocus();
}

void VatTableDialog::confirm() {
  VatRates rates;
  for (std::size_t i = 0; i < rates_.size(); ++i) {
    if (!rates_[i]->commit()) {
      rates_[i]->setFocus();
      return;
    }
    const expr::Value v = rates_[i]->value();
    rates[i] = v.isNumber() ? v.number() : expr::Number();
  }
  if (acceptVatTable(s_, rates, update_->isChecked())) accept();
}

void VatTableDialog::run(datastore::Session& s, QWidget* parent) {
  VatTableDialog d(s, parent);
  d.exec();
}

}  // namespace orv::inventory
