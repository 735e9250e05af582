// A RowSource over rows held in memory (open-document lists, selection
// lists, pick lists): a vector of rows, each a vector of values. Row ids are
// positions + 1; counts and positions are exact.
#pragma once

#include <string>
#include <vector>

#include "ui/qt/row_source.h"

namespace orv::ui::qt {

using ValueRow = std::vector<expr::Value>;

class ArraySource final : public RowSource {
 public:
  ArraySource() = default;
  explicit ArraySource(std::vector<ValueRow> rows) : rows_(std::move(rows)) {}

  // Optional field names, so columns may name an element ("DOCUM").
  void setFieldNames(std::vector<std::string> names) { names_ = std::move(names); }

  const std::vector<ValueRow>& rows() const { return rows_; }
  std::vector<ValueRow>& rows() { return rows_; }
  // Replaces the rows; the cursor stays at the same position when it still exists.
  void setRows(std::vector<ValueRow> rows);
  // The row under the cursor; REQUIRES: not empty.
  ValueRow& currentRow() { return rows_[static_cast<std::size_t>(pos_)]; }
  int position() const { return pos_; }  // 0-based, -1 when empty

  bool goTop() override;
  bool goBottom() override;
  long skip(long n) override;
  bool goTo(RowId id) override;
  RowId rowId() const override;
  double relativePosition() override;
  void goToRelative(double position) override;
  std::optional<long> count() override { return static_cast<long>(rows_.size()); }
  int fieldIndex(std::string_view name) const override;
  expr::Value value(int field) const override;
  bool store(int field, const expr::Value& value) override;

 private:
  void clampPosition();

  std::vector<ValueRow> rows_;
  std::vector<std::string> names_;
  int pos_ = 0;
};

}  // namespace orv::ui::qt
