// BUSCA1: the search dialog over a work area.
#include "accounts/screens/search_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/logic/list_helpers.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::accounts {

using ui::qt::fromQt;
using ui::qt::toQt;

SearchDialog::SearchDialog(tables::WorkArea& area, std::vector<std::string> fields, std::vector<std::string> labels,
                           QWidget* parent)
    : QDialog(parent), area_(area), fields_(std::move(fields)), labels_(std::move(labels)) {
  setWindowTitle(QStringLiteral("Buscar"));
  label_ = new QComboBox(this);
  for (const std::string& l : labels_) label_->addItem(toQt(l));
  text_ = new ui::qt::PictureLineEdit(this);
  text_->setPicture(QStringLiteral("@!"));
  text_->setValue(expr::Value(std::string(30, ' ')), 30);
  text_->setEnterMovesFocus(false);
  auto* accept = new QPushButton(QStringLiteral("&Aceptar"), this);
  accept->setToolTip(QStringLiteral("Aceptar búsqueda"));
  accept->setDefault(true);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  exit->setToolTip(QStringLiteral("Salir de búsqueda"));
  exit->setAutoDefault(false);
  ui::qt::PictureLineEdit::skipValidationOn(exit);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Buscar por:"), label_);
  form->addRow(QStringLiteral("Texto:"), text_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept);
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(accept, &QPushButton::clicked, this, &SearchDialog::search);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  text_->setFocus();
}

void SearchDialog::search() {
  text_->commit();
  const expr::Value v = text_->value();
  const std::string typed = v.isText() ? v.text() : std::string();
  found_ = BUSCA2(area_, fields_, labels_, fromQt(label_->currentText()), typed);
  accept();
}

bool SearchDialog::run(tables::WorkArea& area, const std::vector<std::string>& fields,
                       const std::vector<std::string>& labels, QWidget* parent) {
  SearchDialog d(area, fields, labels, parent);
  d.exec();
  return d.found();
}

}  // namespace orv::accounts
