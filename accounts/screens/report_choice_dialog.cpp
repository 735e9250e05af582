// INFCARTERA: the report choice of the counterparty registers.
#include "accounts/screens/report_choice_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "accounts/logic/print_actions.h"
#include "ui/qt/qt_text.h"

namespace orv::accounts {

ReportChoiceDialog::ReportChoiceDialog(datastore::Session& s, QWidget* parent) : QDialog(parent), s_(s) {
  setWindowTitle(QStringLiteral("Informes de Cartera"));
  static const char* const kOptions[] = {"Datos Generales de Terceros", "Saldos por Tercero",
                                         "Detalle de Saldos por Documento", "Vencimientos de Cuentas",
                                         "Estado de Cuenta General"};
  auto* box = new QGroupBox(this);
  auto* boxLayout = new QVBoxLayout(box);
  options_ = new QButtonGroup(this);
  for (int i = 0; i < 5; ++i) {
    auto* option = new QRadioButton(QString::fromUtf8(kOptions[i]), box);
    options_->addButton(option, i + 1);
    boxLayout->addWidget(option);
  }
  options_->button(1)->setChecked(true);
  auto* go = new QPushButton(QStringLiteral("&Continuar"), this);
  go->setToolTip(QStringLiteral("Emitir informe seleccionado"));
  go->setDefault(true);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  exit->setToolTip(QStringLiteral("Salir sin emitir informe"));
  exit->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(go);
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addLayout(buttons);
  connect(go, &QPushButton::clicked, this, &QDialog::accept);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

QString ReportChoiceDialog::actionCode() const {
  return QStringLiteral("1100") + QString::number(options_->checkedId());
}

void ReportChoiceDialog::run(datastore::Session& s, QWidget* parent) {
  ReportChoiceDialog d(s, parent);
  if (d.exec() != QDialog::Accepted) return;
  runPrintAction(s, ui::qt::fromQt(d.actionCode()));
}

}  // namespace orv::accounts
