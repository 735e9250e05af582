// The in-memory variant of BrowseGrid: the same columns, footers, colours
// and editing over rows it holds itself (open-document lists, selection
// lists). Editable element() columns without a write of their own store the
// typed value into the row.
#pragma once

#include "ui/qt/array_source.h"
#include "ui/qt/browse_grid.h"

namespace orv::ui::qt {

class ArrayGrid final : public BrowseGrid {
  Q_OBJECT

 public:
  explicit ArrayGrid(QWidget* parent = nullptr);

  // Replaces the rows; the current position is kept when it still exists.
  void setRows(std::vector<ValueRow> rows);
  const std::vector<ValueRow>& rows() const { return array_.rows(); }
  void setFieldNames(std::vector<std::string> names) { array_.setFieldNames(std::move(names)); }
  ArraySource& array() { return array_; }
  // The 0-based position of the current row, -1 when empty.
  int currentIndex() const;
  void setCurrentIndex(int index);

 private:
  ArraySource array_;
};

}  // namespace orv::ui::qt
