// The grid the company dialogs show over the register: the columns
// "EMPRESA" and "PATH", both frozen, in code order.
#pragma once

#include <vector>

#include "companies/logic/company_register.h"

namespace orv::ui::qt {
class ArrayGrid;
}

namespace orv::companies {

ui::qt::ArrayGrid* makeCompanyGrid();
void setCompanyRows(ui::qt::ArrayGrid* grid, const std::vector<CompanyRow>& rows);

}  // namespace orv::companies
