// The company picker.
#include "companies/screens/company_picker_dialog.h"

#include <QVBoxLayout>

#include "companies/screens/company_grid.h"
#include "ui/qt/array_grid.h"

namespace orv::companies {

// `initial` becomes the current row. Activation records the current index and accepts only when it
// is 0 or more; any other close leaves picked_ at -1. The grid gets the focus.
CompanyPickerDialog::CompanyPickerDialog(const std::vector<CompanyRow>& rows, int initial, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Seleccione una empresa"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  grid_ = makeCompanyGrid();
  setCompanyRows(grid_, rows);
  grid_->setCurrentIndex(initial);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, [this] {
    picked_ = grid_->currentIndex();
    if (picked_ >= 0) accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  resize(520, 320);
  grid_->setFocus();
}

}  // namespace orv::companies
