#include "ui/qt/work_area_source.h"

#include <algorithm>
#include <cmath>

#include "expr/runtime.h"
#include "tables/cdx.h"
#include "tables/codepage.h"
#include "tables/work_area.h"
#include "ui/qt/key_scale.h"

namespace orv::ui::qt {

WorkAreaSource::WorkAreaSource(tables::WorkArea& area, expr::Runtime* rt)
    : area_(area), life_(area.lifetime()), rt_(rt) {}

WorkAreaSource::~WorkAreaSource() = default;

bool WorkAreaSource::goTop()
{
  if (!isOpen())
    return false;
  return area_.goTop().isOk() && !area_.eof();
}

bool WorkAreaSource::goBottom()
{
  if (!isOpen())
    return false;
  return area_.goBottom().isOk() && !area_.eof();
}

long WorkAreaSource::skip(long n)
{
  if (!isOpen())
    return 0;
  long moved = 0;
  if (area_.eof())
    return 0;
  while (moved != n) {
    const std::uint32_t before = area_.recno();
    if (n > 0) {
      if (!area_.skip(1).isOk())
        break;
      if (area_.eof()) {
        area_.goTo(before);
        break;
      }
      ++moved;
    } else {
      if (!area_.skip(-1).isOk() || area_.bof())
        break;
      --moved;
    }
  }
  return moved;
}

bool WorkAreaSource::goTo(RowId id)
{
  if (!isOpen())
    return false;
  // goTo() reaches any record; one step forward and back tells whether it
  // is still visible (not deleted, inside the filter and the scopes).
  if (id == kNoRow || !area_.goTo(id).isOk() || area_.eof()) {
    goTop();
    return false;
  }
  if (!area_.skip(1).isOk())
    return false;
  if (area_.eof()) {
    area_.goBottom();
    return area_.recno() == id && !area_.eof();
  }
  const std::uint32_t next = area_.recno();
  area_.skip(-1);
  if (area_.recno() == id)
    return true;
  area_.goTo(next);
  return false;
}

RowId WorkAreaSource::rowId() const { return !isOpen() || area_.eof() ? kNoRow : area_.recno(); }

void WorkAreaSource::reload()
{
  smallChecked_ = false;
  small_.reset();
  smallIndex_.clear();
}

const std::vector<std::uint32_t>* WorkAreaSource::smallTable()
{
  if (!smallChecked_) {
    smallChecked_ = true;
    auto records = area_.recCount();
    if (records && *records <= smallLimit_) {
      const std::uint32_t at = area_.eof() ? 0 : area_.recno();
      std::vector<std::uint32_t> list;
      if (area_.goTop().isOk()) {
        while (!area_.eof()) {
          list.push_back(area_.recno());
          if (!area_.skip(1).isOk()) break;
        }
      }
      if (at) area_.goTo(at);
      for (std::size_t i = 0; i < list.size(); ++i)
        smallIndex_[list[i]] = static_cast<long>(i);
      small_ = std::move(list);
    }
  }
  return small_ ? &*small_ : nullptr;
}

std::optional<long> WorkAreaSource::count()
{
  if (!isOpen())
    return 0;
  if (const auto* list = smallTable())
    return static_cast<long>(list->size());
  return std::nullopt;
}

std::optional<std::string> WorkAreaSource::currentKey()
{
  if (area_.eof() || area_.order() == 0)
    return std::nullopt;
  std::string rec, key;
  bool included = false;
  if (!area_.dbf().readRecord(area_.recno(), rec).isOk())
    return std::nullopt;
  if (!area_.keyOf(area_.order(), rec, area_.recno(), key, included).isOk())
    return std::nullopt;
  return key;
}

double WorkAreaSource::keyPosition(const std::string& key, const std::string& first, const std::string& last) const
{
  auto info = area_.orderInfo(area_.order());
  const tables::KeyType type = info ? info->tag.type : tables::KeyType::Character;
  double a, b, c;
  if (type == tables::KeyType::Numeric && key.size() == 8 && first.size() == 8 && last.size() == 8) {
    a = tables::decodeNumericKey(first);
    b = tables::decodeNumericKey(last);
    c = tables::decodeNumericKey(key);
  } else if (type == tables::KeyType::Date && key.size() == 8 && first.size() == 8 && last.size() == 8) {
    a = tables::decodeDateKey(first);
    b = tables::decodeDateKey(last);
    c = tables::decodeDateKey(key);
  } else {
    return KeyScale(first, last).position(key);
  }
  if (b == a)
    return 0.0;
  return std::clamp((c - a) / (b - a), 0.0, 1.0);
}

double WorkAreaSource::relativePosition()
{
  if (!isOpen())
    return 0.0;
  if (area_.eof())
    return 0.0;
  if (const auto* list = smallTable()) {
    const auto it = smallIndex_.find(area_.recno());
    if (it != smallIndex_.end() && list->size() > 1)
      return static_cast<double>(it->second) / static_cast<double>(list->size() - 1);
    return 0.0;
  }
  const std::uint32_t at = area_.recno();
  if (area_.order() == 0) {
    auto records = area_.recCount();
    return records && *records > 1 ? static_cast<double>(at - 1) / (*records - 1) : 0.0;
  }
  const std::optional<std::string> key = currentKey();
  area_.goTop();
  const std::optional<std::string> first = currentKey();
  area_.goBottom();
  const std::optional<std::string> last = currentKey();
  area_.goTo(at);
  if (!key || !first || !last)
    return 0.0;
  return keyPosition(*key, *first, *last);
}

void WorkAreaSource::seekKeyPosition(double p, const std::string& first, const std::string& last)
{
  auto info = area_.orderInfo(area_.order());
  const tables::KeyType type = info ? info->tag.type : tables::KeyType::Character;
  tables::Result<bool> found = false;
  if (type == tables::KeyType::Numeric && first.size() == 8 && last.size() == 8) {
    const double a = tables::decodeNumericKey(first), b = tables::decodeNumericKey(last);
    found = area_.seek(expr::Value(expr::Number::fromDouble(a + p * (b - a))), true);
  } else if (type == tables::KeyType::Date && first.size() == 8 && last.size() == 8) {
    const double a = tables::decodeDateKey(first), b = tables::decodeDateKey(last);
    found = area_.seek(expr::Value(expr::Date(static_cast<std::int32_t>(std::lround(a + p * (b - a))))), true);
  } else {
    const std::string key = KeyScale(first, last).keyAt(p);
    found = area_.seek(expr::Value(tables::cp1252ToUtf8(key)), true);
  }
  if (!found || area_.eof())
    area_.goBottom();
}

void WorkAreaSource::goToRelative(double position)
{
  if (!isOpen())
    return;
  const double p = std::clamp(position, 0.0, 1.0);
  if (p <= 0.0) {
    goTop();
    return;
  }
  if (p >= 1.0) {
    goBottom();
    return;
  }
  if (const auto* list = smallTable()) {
    if (list->empty())
      return;
    goTo((*list)[static_cast<std::size_t>(std::lround(p * static_cast<double>(list->size() - 1)))]);
    return;
  }
  if (area_.order() == 0) {
    auto records = area_.recCount();
    if (records && *records > 0)
      goTo(static_cast<RowId>(std::lround(p * (*records - 1))) + 1);
    return;
  }
  area_.goTop();
  const std::optional<std::string> first = currentKey();
  area_.goBottom();
  const std::optional<std::string> last = currentKey();
  if (first && last)
    seekKeyPosition(p, *first, *last);
}

int WorkAreaSource::fieldIndex(std::string_view name) const { return isOpen() ? area_.fieldPos(name) : -1; }

expr::Value WorkAreaSource::value(int field) const
{
  if (!isOpen())
    return {};
  if (field < 0 || area_.eof())
    return {};
  auto v = area_.get(field);
  return v ? *v : expr::Value();
}

expr::Value WorkAreaSource::evaluate(std::string_view expression)
{
  if (!isOpen())
    return {};
  if (!rt_ || area_.eof())
    return {};
  auto it = compiled_.find(expression);
  if (it == compiled_.end())
    it = compiled_.emplace(std::string(expression), expr::Expression::compile(expression)).first;
  return it->second.eval(*rt_, area_);
}

bool WorkAreaSource::store(int field, const expr::Value& value)
{
  if (!isOpen())
    return false;
  if (field < 0 || area_.eof())
    return false;
  return area_.put(field, value).isOk() && area_.flush().isOk();
}

}  // namespace orv::ui::qt
