// FINVENTA's dialog.
#include "sales/screens/finish_dialog.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::sales {

namespace {

// Kept in the same order as the captions and options_. choice() and option() map between index and
// choice through this array.
constexpr FinishChoice kChoices[4] = {FinishChoice::PostAndPrint, FinishChoice::Post, FinishChoice::Resume,
                                      FinishChoice::Abandon};

}  // namespace

FinishDialog::FinishDialog(bool canPrint, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Terminar Factura"));
  const char* captions[4] = {"Registrar e &Imprimir", "&Registrar sin Imprimir", "R&etomar", "&Abandonar"};
  auto* group = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    options_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
    group->addButton(options_[i], static_cast<int>(i));
    layout->addWidget(options_[i]);
  }
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignRight);
  // Without printing, the first option is disabled and "R&etomar" is preselected and focused.
  options_[0]->setEnabled(canPrint);
  QRadioButton* first = canPrint ? options_[0] : options_[2];
  first->setChecked(true);
  first->setFocus(Qt::OtherFocusReason);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

FinishChoice FinishDialog::choice() const {
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i]->isChecked()) return kChoices[i];
  // None when no option is checked.
  return FinishChoice::None;
}

QRadioButton* FinishDialog::option(FinishChoice c) const {
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (kChoices[i] == c) return options_[i];
  return nullptr;
}

FinishChoice FinishDialog::ask(bool canPrint, QWidget* parent) {
  FinishDialog d(canPrint, parent);
  // A closed or rejected dialog gives None, whatever option is selected.
  if (d.exec() != QDialog::Accepted) return FinishChoice::None;
  return d.choice();
}

}  // namespace orv::sales
