// The chronology's date prompts.
#include "cheques/screens/range_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt/picture_line_edit.h"

namespace orv::cheques {

namespace {

ui::qt::PictureLineEdit* dateField(QWidget* parent, expr::Date value) {
  auto* f = new ui::qt::PictureLineEdit(parent);
  f->setPicture(QStringLiteral("99-99-9999"));
  f->setValue(expr::Value(value));
  return f;
}

expr::Date dateOf(const ui::qt::PictureLineEdit* f) {
  const expr::Value v = f->value();
  return v.isDate() ? v.date() : expr::Date();
}

}  // namespace

ChequeRangeDialog::ChequeRangeDialog(const QString& title, const QString& heading, expr::Date first, expr::Date last,
                                     AcceptFn accept, QWidget* parent)
    : QDialog(parent), accept_(std::move(accept)) {
  setWindowTitle(title);
  first_ = dateField(this, first);
  last_ = dateField(this, last);
  auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
  ok->setToolTip(QStringLiteral("Acepta Criterio de Filtro"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel->setToolTip(QStringLiteral("Cancela Criterio de Filtro"));
  cancel->setAutoDefault(false);
  ui::qt::PictureLineEdit::skipValidationOn(cancel);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Desde:"), first_);
  form->addRow(QStringLiteral("Hasta:"), last_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  if (!heading.isEmpty()) {
    auto* head = new QLabel(heading, this);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    layout->addWidget(head);
  }
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &ChequeRangeDialog::acceptRange);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  first_->setFocus();
}

std::pair<expr::Date, expr::Date> ChequeRangeDialog::dates() const { return {dateOf(first_), dateOf(last_)}; }

void ChequeRangeDialog::acceptRange() {
  if (!first_->commit() || !last_->commit()) return;
  const auto [first, last] = dates();
  if (accept_ && !accept_(first, last)) {
    first_->setFocus();
    return;
  }
  accept();
}

}  // namespace orv::cheques
