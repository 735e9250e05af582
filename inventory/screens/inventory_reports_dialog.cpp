// INFINVENT: the inventory reports choice.
#include "inventory/screens/inventory_reports_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "accounts/logic/print_actions.h"
#include "ui/qt/qt_text.h"

namespace orv::inventory {

InventoryReportsDialog::InventoryReportsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Informes de Inventario"));
  static const char* const kOptions[] = {"Listado de Productos", "Existencias resumidas", "Costos de Inventario",
                                         "Rentabilidad por Producto", "Precios de Compra"};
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

QString InventoryReportsDialog::actionCode() const {
  return QStringLiteral("2300") + QString::number(options_->checkedId() + 1);
}

void InventoryReportsDialog::run(datastore::Session& s, QWidget* parent) {
  InventoryReportsDialog d(parent);
  if (d.exec() != QDialog::Accepted) return;
  accounts::runPrintAction(s, ui::qt::fromQt(d.actionCode()));
}

}  // namespace orv::inventory
