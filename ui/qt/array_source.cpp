#include "ui/qt/array_source.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace orv::ui::qt {

void ArraySource::setRows(std::vector<ValueRow> rows)
{
  rows_ = std::move(rows);
  clampPosition();
}

void ArraySource::clampPosition()
{
  const int n = static_cast<int>(rows_.size());
  pos_ = n == 0 ? -1 : std::clamp(pos_, 0, n - 1);
}

bool ArraySource::goTop()
{
  pos_ = rows_.empty() ? -1 : 0;
  return !rows_.empty();
}

bool ArraySource::goBottom()
{
  pos_ = static_cast<int>(rows_.size()) - 1;
  return !rows_.empty();
}

long ArraySource::skip(long n)
{
  if (rows_.empty())
    return 0;
  const long last = static_cast<long>(rows_.size()) - 1;
  const long target = std::clamp(pos_ + n, 0L, last);
  const long moved = target - pos_;
  pos_ = static_cast<int>(target);
  return moved;
}

bool ArraySource::goTo(RowId id)
{
  if (id >= 1 && id <= rows_.size()) {
    pos_ = static_cast<int>(id) - 1;
    return true;
  }
  clampPosition();
  return false;
}

RowId ArraySource::rowId() const
{
  return pos_ < 0 ? kNoRow : static_cast<RowId>(pos_ + 1);
}

double ArraySource::relativePosition()
{
  if (rows_.size() < 2 || pos_ < 0)
    return 0.0;
  return static_cast<double>(pos_) / static_cast<double>(rows_.size() - 1);
}

void ArraySource::goToRelative(double position)
{
  if (rows_.empty()) {
    pos_ = -1;
    return;
  }
  const double p = std::clamp(position, 0.0, 1.0);
  pos_ = static_cast<int>(std::lround(p * static_cast<double>(rows_.size() - 1)));
}

int ArraySource::fieldIndex(std::string_view name) const
{
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i].size() == name.size() &&
        strncasecmp(names_[i].data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

expr::Value ArraySource::value(int field) const
{
  if (pos_ < 0 || field < 0)
    return {};
  const ValueRow& row = rows_[static_cast<std::size_t>(pos_)];
  return static_cast<std::size_t>(field) < row.size() ? row[static_cast<std::size_t>(field)]
                                                     : expr::Value();
}

bool ArraySource::store(int field, const expr::Value& value)
{
  if (pos_ < 0 || field < 0)
    return false;
  ValueRow& row = rows_[static_cast<std::size_t>(pos_)];
  if (static_cast<std::size_t>(field) >= row.size())
    row.resize(static_cast<std::size_t>(field) + 1);
  row[static_cast<std::size_t>(field)] = value;
  return true;
}

}  // namespace orv::ui::qt
