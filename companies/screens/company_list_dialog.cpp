// The duplication and deletion dialogs.
#include "companies/screens/company_list_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "companies/screens/company_grid.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/qt_text.h"

namespace orv::companies {

using ui::qt::toQt;

// The layout is heading, grid (stretch 1), then the detail grid; the factories append check boxes
// and buttons below that. reloadRows fills rows_ and the grid before the first show.
CompanyListDialog::CompanyListDialog(RowsFn rows, const QString& title, const QString& heading, QWidget* parent)
    : QDialog(parent), rowsFn_(std::move(rows)) {
  setWindowTitle(title);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  grid_ = makeCompanyGrid();
  name_ = new QLabel;
  folder_ = new QLabel;
  nit_ = new QLabel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(heading));
  layout->addWidget(grid_, 1);
  auto* detail = new QGridLayout;
  detail->addWidget(new QLabel(QStringLiteral("Empresa:")), 0, 0);
  detail->addWidget(name_, 0, 1);
  detail->addWidget(new QLabel(QStringLiteral("Carpeta:")), 1, 0);
  detail->addWidget(folder_, 1, 1);
  detail->addWidget(new QLabel(QStringLiteral("CC/Nit:")), 2, 0);
  detail->addWidget(nit_, 2, 1);
  layout->addLayout(detail);
  connect(grid_, &ui::qt::BrowseGrid::currentRowChanged, this, &CompanyListDialog::showDetail);
  reloadRows();
  resize(560, 420);
}

// The three boxes start checked. Their order matters: chosenOptions reads index 0 as products, 1
// as counterparties and 2 as plan.
CompanyListDialog* CompanyListDialog::forDuplication(RowsFn rows, DuplicateFn duplicate, QWidget* parent) {
  auto* d = new CompanyListDialog(std::move(rows), QStringLiteral("Seleecione Empresa a duplicar"),
                                  QStringLiteral("   Empresa a duplicar"), parent);
  // The cast holds because the constructor installed a QVBoxLayout on this dialog.
  auto* box = static_cast<QVBoxLayout*>(d->layout());
  for (const char* label :
       {"Productos y Líneas de Productos", "Clientes y Proveedores", "Cuentas de PyG/Flujo de Caja"}) {
    auto* check = new QCheckBox(QString::fromUtf8(label));
    check->setChecked(true);
    d->options_.push_back(check);
    box->addWidget(check);
  }
  d->addButtons(QStringLiteral("&Duplicar"), QStringLiteral("Duplica empresa"),
                QStringLiteral("Cancela Duplicar empresa"));
  // The row is copied so `duplicate` gets a value independent of rows_. Afterwards the list always
  // reloads and the cursor returns to the top, even when no row was chosen.
  connect(d->action_, &QPushButton::clicked, d, [d, duplicate = std::move(duplicate)] {
    if (const CompanyRow* row = d->current()) {
      const CompanyRow chosen = *row;
      duplicate(chosen, d->chosenOptions());
    }
    d->reloadRows();
    d->grid_->goTop();
    d->showDetail();
  });
  return d;
}

CompanyListDialog* CompanyListDialog::forDeletion(RowsFn rows, EraseFn erase, QWidget* parent) {
  auto* d = new CompanyListDialog(std::move(rows), QStringLiteral("Borrar una Empresa"),
                                  QStringLiteral("           Empresa"), parent);
  d->addButtons(QStringLiteral("&Borrar"), QStringLiteral("Borra una Empresa y todo su contenido"),
                QString::fromUtf8("Cancela eliminación de Empresa"));
  // When `erase` returns false the dialog closes as accepted. When it returns true the list
  // reloads and the dialog stays open.
  connect(d->action_, &QPushButton::clicked, d, [d, erase = std::move(erase)] {
    const CompanyRow* row = d->current();
    if (!row) return;
    const CompanyRow chosen = *row;
    if (!erase(chosen)) {
      d->accept();
      return;
    }
    d->reloadRows();
    d->showDetail();
  });
  return d;
}

// Neither button is auto-default, so pressing Enter in the dialog does not press them.
void CompanyListDialog::addButtons(const QString& caption, const QString& tooltip, const QString& cancelTooltip) {
  action_ = new QPushButton(caption);
  action_->setToolTip(tooltip);
  action_->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"));
  cancel->setToolTip(cancelTooltip);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(action_);
  row->addWidget(cancel);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// Calls rowsFn_ on every reload and replaces rows_ together with the grid, so grid indices keep
// matching rows_.
void CompanyListDialog::reloadRows() {
  rows_ = rowsFn_();
  setCompanyRows(grid_, rows_);
  showDetail();
}

// Maps the grid's current index into rows_; -1 or an index past the end gives nullptr.
const CompanyRow* CompanyListDialog::current() const {
  const int i = grid_->currentIndex();
  return i >= 0 && i < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(i)] : nullptr;
}

// With no current row, all three labels are cleared.
void CompanyListDialog::showDetail() {
  const CompanyRow* row = current();
  name_->setText(row ? toQt(row->name) : QString());
  folder_->setText(row ? toQt(row->camino) : QString());
  nit_->setText(row ? toQt(row->nit) : QString());
}

// Joins the three labels with '|', e.g. "ACME|emp01|900123".
QString CompanyListDialog::detailText() const { return name_->text() + '|' + folder_->text() + '|' + nit_->text(); }

// The size checks make the deletion dialog, which has no boxes, report every option as false.
DuplicationOptions CompanyListDialog::chosenOptions() const {
  DuplicationOptions o;
  o.products = options_.size() > 0 && options_[0]->isChecked();
  o.counterparties = options_.size() > 1 && options_[1]->isChecked();
  o.plan = options_.size() > 2 && options_[2]->isChecked();
  return o;
}

}  // namespace orv::companies
