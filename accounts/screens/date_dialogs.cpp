// SELFECORTE and SELEFILTR2's dialog.
#include "accounts/screens/date_dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/logic/statement_range.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::accounts {

namespace {

// Builds a picture-driven edit that starts on the given date, which may be empty.
ui::qt::PictureLineEdit* dateField(QWidget* parent, const QString& picture, expr::Date value) {
  auto* f = new ui::qt::PictureLineEdit(parent);
  f->setPicture(picture);
  f->setValue(expr::Value(value));
  return f;
}

expr::Date dateOf(const ui::qt::PictureLineEdit* f) {
  const expr::Value v = f->value();
  // Anything the edit holds that is not a date becomes an empty Date, which the callers replace
  // with their own fallback.
  return v.isDate() ? v.date() : expr::Date();
}

QHBoxLayout* buttonRow(QDialog* d, const QString& ok, const QString& okHint, const QString& cancel,
                       const QString& cancelHint) {
  auto* accept = new QPushButton(ok, d);
  accept->setToolTip(okHint);
  // The accept button is the default, so Enter in a field confirms the dialog.
  accept->setDefault(true);
  auto* reject = new QPushButton(cancel, d);
  reject->setToolTip(cancelHint);
  reject->setAutoDefault(false);
  // The cancel button bypasses field validation, so the dialog can be left while a date is still
  // invalid.
  ui::qt::PictureLineEdit::skipValidationOn(reject);
  QObject::connect(accept, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(reject, &QPushButton::clicked, d, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(accept);
  row->addWidget(reject);
  return row;
}

}  // namespace

// `today` is kept both as the starting value and as the fallback used by date() when the field is
// cleared.
CutoffDateDialog::CutoffDateDialog(expr::Date today, QWidget* parent) : QDialog(parent), today_(today) {
  setWindowTitle(QStringLiteral("Fecha de corte"));
  date_ = dateField(this, QStringLiteral("@K 99-99-9999"), today);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Fecha de corte:"), date_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttonRow(this, QStringLiteral("&Continuar"), QStringLiteral("Procesar informe"),
                              QStringLiteral("&Salir"), QStringLiteral("Cancela Informe")));
}

expr::Date CutoffDateDialog::date() const {
  const expr::Date d = dateOf(date_);
  return d.isEmpty() ? today_ : d;
}

// The date is read even after a reject, so callers must check the flag before using it.
std::pair<expr::Date, bool> CutoffDateDialog::run(expr::Date today, QWidget* parent) {
  CutoffDateDialog d(today, parent);
  const bool accepted = d.exec() == QDialog::Accepted;
  return {d.date(), accepted};
}

DateRangeDialog::DateRangeDialog(expr::Date first, expr::Date last, expr::Date today, QWidget* parent)
    : QDialog(parent), today_(today) {
  setWindowTitle(QStringLiteral("Criterio de Filtro"));
  // The fields open on proposedRange of the stored dates. A statement with no movements therefore
  // starts on today to today.
  const auto proposed = proposedRange(first, last, today);
  first_ = dateField(this, QStringLiteral("99-99-9999"), proposed.first);
  last_ = dateField(this, QStringLiteral("99-99-9999"), proposed.second);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Desde:"), first_);
  form->addRow(QStringLiteral("Hasta:"), last_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttonRow(this, QStringLiteral("&Aceptar"), QStringLiteral("Acepta Criterio de Filtro"),
                              QStringLiteral("&Cancelar"), QStringLiteral("Cancela Criterio de Filtro")));
}

std::pair<expr::Date, expr::Date> DateRangeDialog::range() const {
  // The same rules are applied to what was typed. A cleared "Desde" becomes today, and a cleared
  // "Hasta" repeats "Desde".
  return proposedRange(dateOf(first_), dateOf(last_), today_);
}

std::optional<std::pair<expr::Date, expr::Date>> DateRangeDialog::run(expr::Date first, expr::Date last,
                                                                      expr::Date today, QWidget* parent) {
  DateRangeDialog d(first, last, today, parent);
  // On cancel the fields are never read, so the caller gets nullopt rather than a range.
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return d.range();
}

}  // namespace orv::accounts
