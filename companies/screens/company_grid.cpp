// The register grid of the company dialogs.
#include "companies/screens/company_grid.h"

#include "ui/qt/array_grid.h"

namespace orv::companies {

using ui::qt::GridColumn;

// Activation does not start editing. The two columns show elements 0 and 1 of each row at 40 and
// 10 characters wide, and both are frozen.
ui::qt::ArrayGrid* makeCompanyGrid() {
  auto* grid = new ui::qt::ArrayGrid;
  grid->setEditOnActivate(false);
  grid->setColumns({GridColumn::element(QStringLiteral("EMPRESA"), 0).withWidthChars(40),
                    GridColumn::element(QStringLiteral("PATH"), 1).withWidthChars(10)});
  grid->setFrozenColumns(2);
  return grid;
}

// Grid row i holds rows[i]: element 0 is the name and element 1 is camino, matching the columns
// makeCompanyGrid set.
void setCompanyRows(ui::qt::ArrayGrid* grid, const std::vector<CompanyRow>& rows) {
  std::vector<ui::qt::ValueRow> values;
  values.reserve(rows.size());
  for (const CompanyRow& r : rows) values.push_back({expr::Value(r.name), expr::Value(r.camino)});
  grid->setRows(std::move(values));
}

}  // namespace orv::companies
