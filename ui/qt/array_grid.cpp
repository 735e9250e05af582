#include "ui/qt/array_grid.h"

namespace orv::ui::qt {

ArrayGrid::ArrayGrid(QWidget* parent) : BrowseGrid(parent) { setSource(&array_); }

void ArrayGrid::setRows(std::vector<ValueRow> rows)
{
  array_.setRows(std::move(rows));
  refresh();
}

int ArrayGrid::currentIndex() const
{
  const RowId id = currentRowId();
  return id == kNoRow ? -1 : static_cast<int>(id) - 1;
}

void ArrayGrid::setCurrentIndex(int index)
{
  if (index >= 0)
    goToRow(static_cast<RowId>(index + 1));
}

}  // namespace orv::ui::qt
