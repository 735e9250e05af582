// The navigational row source a BrowseGrid shows: a cursor over rows in some
// order (a work area in its current order, scope and filter; an array), moved
// the way xBase browses move a record pointer. The grid never asks for all
// rows: it positions the cursor, reads a page of rows around the visible
// part, and puts the cursor back on the current row.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "expr/value.h"

namespace orv::ui::qt {

// Identifies a row for goTo(): a record number, an array position + 1.
using RowId = std::uint32_t;
constexpr RowId kNoRow = 0;

class RowSource {
 public:
  virtual ~RowSource() = default;

  // Positioning. Each returns false when there is no row (empty source).
  virtual bool goTop() = 0;
  virtual bool goBottom() = 0;
  // Moves up to |n| rows (backwards when n < 0) and returns how many rows it
  // moved, signed; at either end it stays on the first or last row.
  virtual long skip(long n) = 0;
  // Goes to the row; false when it is no longer there (deleted, filtered
  // out), and the cursor is then on some valid row or the source is empty.
  virtual bool goTo(RowId id) = 0;
  virtual RowId rowId() const = 0;  // kNoRow when the source is empty

  // Where the current row stands, 0 (first) .. 1 (last), approximately when
  // exact counting would be slow; and the reverse move.
  virtual double relativePosition() = 0;
  virtual void goToRelative(double position) = 0;
  // The number of rows, when it can be had cheaply.
  virtual std::optional<long> count() = 0;

  // The rows may have changed (the grid is refreshed): drop what was cached.
  virtual void reload() {}

  // Values of the current row. fieldIndex: -1 when there is no such field.
  virtual int fieldIndex(std::string_view name) const = 0;
  virtual expr::Value value(int field) const = 0;
  // An expression over the current row (a work area evaluates it with the
  // row as the current record); sources without expressions give nil.
  virtual expr::Value evaluate(std::string_view expression) { (void)expression; return {}; }
  // Stores a value into a field of the current row, for editable columns
  // without a write of their own; false when the source does not store.
  virtual bool store(int field, const expr::Value& value) { (void)field; (void)value; return false; }
};

}  // namespace orv::ui::qt
