// BUSCA3.
#include "cheques/screens/search3_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cheques/logic/cheque_register.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::cheques {

Search3Dialog::Search3Dialog(ChequeRegister& reg, QWidget* parent) : QDialog(parent), reg_(reg) {
  setWindowTitle(QStringLiteral("Buscar"));
  label_ = new QComboBox(this);
  for (const std::string& l : ChequeRegister::searchLabels()) label_->addItem(ui::qt::toQt(l));
  text_ = new ui::qt::PictureLineEdit(this);
  text_->setPicture(QStringLiteral("@!"));
  text_->setValue(expr::Value(std::string(30, ' ')), 30);
  text_->setEnterMovesFocus(false);
  auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
  ok->setToolTip(QStringLiteral("Aceptar búsqueda"));
  ok->setDefault(true);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  exit->setToolTip(QStringLiteral("Salir de búsqueda"));
  exit->setAutoDefault(false);
  ui::qt::PictureLineEdit::skipValidationOn(exit);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Buscar por:"), label_);
  form->addRow(QStringLiteral("Texto:"), text_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &Search3Dialog::search);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  text_->setFocus();
}

void Search3Dialog::search() {
  text_->commit();
  const expr::Value v = text_->value();
  moved_ = reg_.search(ui::qt::fromQt(label_->currentText()), v.isText() ? v.text() : std::string());
  accept();
}

bool Search3Dialog::run(ChequeRegister& reg, QWidget* parent) {
  Search3Dialog d(reg, parent);
  d.exec();
  return d.moved();
}

}  // namespace orv::cheques
