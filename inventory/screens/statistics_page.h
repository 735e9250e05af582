// The product card's page "&Estadística (E/S)": the year (newest first;
// PUTANIOS), the entries and exits of each month of the year and their
// totals (SUMENTSAL2 / ACUMXMES2), the movements of the year filtered by
// kind (all, entries, exits) and month (FILTRMES), and the graph
// "Movimientos año " + year (MIGRAPH1): bars per month, "Entradas" in red
// and "Salidas" in blue, rebuilt whenever the page gets the focus or the
// year changes.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QChartView;
class QComboBox;
class QLabel;

namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::inventory {

class ProductRegister;
struct MonthlySums;

class StatisticsPage final : public QWidget {
  Q_OBJECT

 public:
  StatisticsPage(ProductRegister& reg, std::string code, QWidget* parent = nullptr);
  ~StatisticsPage() override;

  QComboBox* yearBox() const { return year_; }
  QComboBox* kindBox() const { return kind_; }
  QComboBox* monthBox() const { return month_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* monthEntries(int month) const { return entries_[static_cast<std::size_t>(month - 1)]; }
  QLabel* monthExits(int month) const { return exits_[static_cast<std::size_t>(month - 1)]; }
  QLabel* totalEntries() const { return totalEntries_; }
  QLabel* totalExits() const { return totalExits_; }
  QChartView* chart() const { return chart_; }
  int selectedYear() const;

  // The page got the focus: the year's sums and list again, the graph rebuilt.
  void activate();

 signals:
  void closeRequested();

 private:
  void yearChosen();
  void listChosen();
  void showSums(const MonthlySums& sums);
  void rebuildGraph(const MonthlySums& sums);

  ProductRegister& reg_;
  std::string code_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  QComboBox* year_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* month_ = nullptr;
  ui::qt::BrowseGrid* grid_ = nullptr;
  std::array<QLabel*, 12> entries_{};
  std::array<QLabel*, 12> exits_{};
  QLabel* totalEntries_ = nullptr;
  QLabel* totalExits_ = nullptr;
  QChartView* chart_ = nullptr;
  bool settingUp_ = false;
};

}  // namespace orv::inventory
