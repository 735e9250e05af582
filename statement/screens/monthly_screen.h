// CUENTASPYG: "Ingreso de datos PyG y Flujo de Caja  -  " + month + "/" +
// year. The month box (the current year's months), the figures the month's
// transactions give (ACTESTPYG: sales and cost under "P y G"; cash sales,
// collections and outflows under "Flujo"; the two subtotals), the income and
// the expense concepts in two grids whose "P y G" and "Flujo" columns are
// the month's amounts, edited in place (each cell written alone under a
// fresh lock of its row), and the totals and results (ACTSAYSPYG), the
// subtotals and results in dark blue from zero up and in dark red below.
// Changing the month computes its figures again and rebinds the amount
// columns to it (PONECOLMING); the screen is disabled while it computes.
// "&Imprimir" opens the monthly print dialog, "&Salir" closes.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "statement/logic/monthly_figures.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::inventory {
class OpenedTable;
}
namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::statement {

class MonthlyScreen final : public QDialog {
  Q_OBJECT

 public:
  // The figures shown, in the order of figureLabel().
  enum Figure {
    kSalesLabel, kCostLabel, kCashSalesLabel, kCollectionsLabel, kOutflowsLabel,
    kSubtotalStatement, kSubtotalCashFlow,
    kIncomeStatement, kIncomeCashFlow, kExpenseStatement, kExpenseCashFlow,
    kResultStatement, kResultCashFlow, kFigures
  };

  explicit MonthlyScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~MonthlyScreen() override;

  // Opens the tables and computes the current month; false when it could not.
  bool load();
  // CUENTASPYG: regenerates, prepares the screen under the waiting notice, shows it.
  static bool run(datastore::Session& s, QWidget* parent);

  QComboBox* monthBox() const { return month_; }
  QLabel* figureLabel(Figure f) const { return labels_[static_cast<std::size_t>(f)]; }
  ui::qt::BrowseGrid* incomeGrid() const { return grids_[0]; }
  ui::qt::BrowseGrid* expenseGrid() const { return grids_[1]; }
  QPushButton* printButton() const { return print_; }
  const MonthlyFigures& figures() const { return figures_; }
  int month() const { return figures_.month; }
  bool computing() const { return computing_; }
  // Runs while the figures are computed (every 500 records), besides letting the screen repaint.
  void setComputeHook(std::function<void()> hook) { hook_ = std::move(hook); }

  // The month box's choice: the figures of that month of the current year.
  void changeMonth(int month);
  // A cell of a concept grid: writes the month's amount of the concept of
  // record `recno`, then the sums and totals again. False when not written.
  bool writeAmount(int grid, std::uint32_t recno, Column column, const expr::Number& amount);

 private:
  bool compute(int month);
  void resum();
  void showFigures();
  void retitle();
  void updateFooters();

  datastore::Session& s_;
  int year_ = 0;
  MonthlyFigures figures_;
  bool computing_ = false;
  std::function<void()> hook_;
  std::array<std::unique_ptr<inventory::OpenedTable>, 2> tables_;
  std::array<std::unique_ptr<ui::qt::WorkAreaSource>, 2> sources_;
  std::array<ui::qt::BrowseGrid*, 2> grids_{};
  std::array<QLabel*, kFigures> labels_{};
  QComboBox* month_ = nullptr;
  QPushButton* print_ = nullptr;
};

}  // namespace orv::statement
