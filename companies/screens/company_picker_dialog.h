// "Seleccione una empresa": the register's companies; Enter or a double
// click picks the row under the cursor and closes the dialog. Closing it
// without a pick is answered by the caller (EMPTY_EMPR), which opens it again.
#pragma once

#include <QDialog>

#include <vector>

#include "companies/logic/company_register.h"

namespace orv::ui::qt {
class ArrayGrid;
}

namespace orv::companies {

class CompanyPickerDialog final : public QDialog {
  Q_OBJECT

 public:
  CompanyPickerDialog(const std::vector<CompanyRow>& rows, int initial, QWidget* parent = nullptr);

  ui::qt::ArrayGrid* grid() const { return grid_; }
  int picked() const { return picked_; }  // -1 when none

 private:
  ui::qt::ArrayGrid* grid_ = nullptr;
  int picked_ = -1;
};

}  // namespace orv::companies
