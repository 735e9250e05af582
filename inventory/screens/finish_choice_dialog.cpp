// The finishing dialog of the purchase and inventory document screens.
#include "inventory/screens/finish_choice_dialog.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::inventory {

FinishChoiceDialog::FinishChoiceDialog(const QString& title, const std::vector<QString>& captions, bool hasLines,
                                       int fallback, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  auto* group = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    auto* option = new QRadioButton(captions[i], this);
    group->addButton(option, static_cast<int>(i));
    layout->addWidget(option);
    options_.push_back(option);
  }
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setDefault(true);
  layout->addWidget(ok_, 0, Qt::AlignRight);
  options_[0]->setEnabled(hasLines);
  QRadioButton* first = hasLines ? options_[0] : options_[static_cast<std::size_t>(fallback)];
  first->setChecked(true);
  first->setFocus(Qt::OtherFocusReason);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

int FinishChoiceDialog::choice() const {
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

int FinishChoiceDialog::ask(const QString& title, const std::vector<QString>& captions, bool hasLines, int fallback,
                            QWidget* parent) {
  FinishChoiceDialog d(title, captions, hasLines, fallback, parent);
  if (d.exec() != QDialog::Accepted) return -1;
  return d.choice();
}

CorrectionChoice askCorrectionChoice(const QString& title, bool canRegister, QWidget* parent) {
  const int choice = FinishChoiceDialog::ask(
      title, {QStringLiteral("&Registrar"), QStringLiteral("R&etomar"), QStringLiteral("&Abandonar")}, canRegister, 1,
      parent);
  return static_cast<CorrectionChoice>(choice);
}

}  // namespace orv::inventory
