// The RowSource of a work area: its current order, scopes and filter, the
// record pointer moved as the grid moves. Relative positions are exact for
// small tables (their visible records are listed once per refresh) and
// approximate for large ones: by record number in the physical order, by
// interpolating the current key between the first and last keys under an
// order, as xBase browses place their scroll thumb.
//
// Should the area be closed while the source still exists (a routine run
// from the screen closed it), the source reads as empty from then on
// instead of touching the closed area.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/qt/row_source.h"

namespace orv::expr {
class Expression;
class Runtime;
}  // namespace orv::expr

namespace orv::tables {
class WorkArea;
}

namespace orv::ui::qt {

class WorkAreaSource final : public RowSource {
 public:
  // `rt` evaluates expression columns; without it they read nil.
  explicit WorkAreaSource(tables::WorkArea& area, expr::Runtime* rt = nullptr);
  ~WorkAreaSource() override;

  // REQUIRES: isOpen().
  tables::WorkArea& area() { return area_; }
  // False once the area has been closed.
  bool isOpen() const { return !life_.expired(); }
  // Tables of at most this many records get exact positions (default 5000).
  void setSmallTableLimit(std::uint32_t records) { smallLimit_ = records; }

  bool goTop() override;
  bool goBottom() override;
  long skip(long n) override;
  bool goTo(RowId id) override;
  RowId rowId() const override;
  double relativePosition() override;
  void goToRelative(double position) override;
  std::optional<long> count() override;
  void reload() override;
  int fieldIndex(std::string_view name) const override;
  expr::Value value(int field) const override;
  expr::Value evaluate(std::string_view expression) override;
  bool store(int field, const expr::Value& value) override;

 private:
  const std::vector<std::uint32_t>* smallTable();
  std::optional<std::string> currentKey();
  double keyPosition(const std::string& key, const std::string& first, const std::string& last) const;
  void seekKeyPosition(double position, const std::string& first, const std::string& last);

  tables::WorkArea& area_;
  std::weak_ptr<const bool> life_;
  expr::Runtime* rt_;
  std::uint32_t smallLimit_ = 5000;
  bool smallChecked_ = false;
  std::optional<std::vector<std::uint32_t>> small_;
  std::unordered_map<std::uint32_t, long> smallIndex_;
  std::map<std::string, expr::Expression, std::less<>> compiled_;
};

}  // namespace orv::ui::qt
