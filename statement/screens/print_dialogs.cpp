// IMPREPYG1 and IMPREPYG2.
#include "statement/screens/print_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "datastore/logic/session.h"
#include "statement/logic/print_choices.h"
#include "statement/logic/statement_months.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::statement {

namespace {

QGroupBox* twoOptions(QWidget* parent, const char* title, const char* first, const char* second, QRadioButton*& a,
                      QRadioButton*& b) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  a = new QRadioButton(QString::fromUtf8(first), box);
  b = new QRadioButton(QString::fromUtf8(second), box);
  auto* group = new QButtonGroup(box);
  group->addButton(a, 1);
  group->addButton(b, 2);
  auto* l = new QVBoxLayout(box);
  l->addWidget(a);
  l->addWidget(b);
  return box;
}

}  // namespace

PrintDialog::PrintDialog(datastore::Session& s, Kind kind, int initial, int year, QWidget* parent)
    : QDialog(parent), s_(s), kind_(kind), year_(year) {
  setWindowTitle(QStringLiteral("Listado PyG y Flujo de Caja Mensual"));
  const PrintChoices last = storedChoices(s);
  auto* layout = new QVBoxLayout(this);
  if (kind == Kind::Monthly) {
    month_ = new QComboBox(this);
    for (int m = 1; m <= kMonths; ++m) month_->addItem(QString::fromUtf8(monthUpper(m)));
    month_->setCurrentIndex(std::clamp(initial, 1, kMonths) - 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Mes:"), month_);
    layout->addLayout(form);
  } else {
    layout->addWidget(twoOptions(this, "Estado", "Estado de &Resultados (PyG)", "&Flujo de Caja", statement_, cashFlow_));
    (initial == 2 ? cashFlow_ : statement_)->setChecked(true);
  }
  layout->addWidget(twoOptions(this, "Destino", "&Pantalla", "Im&presora", screen_, printer_));
  (last.destination == 2 ? printer_ : screen_)->setChecked(true);
  copies_ = new ui::qt::PictureLineEdit(this);
  copies_->setPicture(QStringLiteral("@K 9,999"));
  copies_->setValue(expr::Value(static_cast<std::int64_t>(std::max(1, last.copies))), 5, 0);
  auto* copies = new QFormLayout;
  copies->addRow(QStringLiteral("Copias:"), copies_);
  layout->addLayout(copies);

  print_ = new QPushButton(QStringLiteral("&Imprimir"), this);
  print_->setToolTip(kind == Kind::Monthly ? QStringLiteral("Imprime PyG y Flujo de Caja Mensual")
                                           : QStringLiteral("Imprime PyG y Flujo de Caja Anual"));
  print_->setAutoDefault(false);
  quit_ = new QPushButton(QStringLiteral("&Salir"), this);
  quit_->setToolTip(QStringLiteral("Salir de PyG y Flujo de Caja"));
  quit_->setAutoDefault(false);
  ui::qt::PictureLineEdit::skipValidationOn(quit_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print_);
  buttons->addWidget(quit_);
  layout->addLayout(buttons);

  connect(screen_, &QRadioButton::toggled, this, &PrintDialog::destinationChanged);
  connect(print_, &QPushButton::clicked, this, [this] {
    if (print()) QDialog::accept();
  });
  connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::rejected, this, [this] { cancelPrint(s_); });
  destinationChanged();
}

void PrintDialog::destinationChanged() { copies_->setEnabled(printer_->isChecked()); }

bool PrintDialog::print() {
  if (!copies_->commit()) return false;
  const expr::Value c = copies_->value();
  const int copies = c.isNumber() ? static_cast<int>(c.number().toInt()) : 1;
  const int destination = printer_->isChecked() ? 2 : 1;
  if (kind_ == Kind::Monthly) return printMonthly(s_, month_->currentIndex() + 1, destination, copies);
  return printAnnual(s_, cashFlow_->isChecked() ? 2 : 1, year_, destination, copies);
}

void MonthlyPrintDialog::run(datastore::Session& s, int month, QWidget* parent) {
  PrintDialog d(s, PrintDialog::Kind::Monthly, month, today(s).year(), parent);
  d.exec();
}

void AnnualPrintDialog::run(datastore::Session& s, int year, QWidget* parent) {
  PrintDialog d(s, PrintDialog::Kind::Annual, 1, year, parent);
  d.exec();
}

}  // namespace orv::statement
