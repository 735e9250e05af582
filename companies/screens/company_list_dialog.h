// The two dialogs over the register that act on the company under the
// cursor: "Seleecione Empresa a duplicar" (the three groups of base data to
// take over, "&Duplicar") and "Borrar una Empresa" ("&Borrar"). Below the
// grid, the name, folder and tax identifier of the row under the cursor.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "companies/logic/company_screens.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv::ui::qt {
class ArrayGrid;
}

namespace orv::companies {

class CompanyListDialog final : public QDialog {
  Q_OBJECT

 public:
  using RowsFn = std::function<std::vector<CompanyRow>()>;
  using DuplicateFn = std::function<void(const CompanyRow&, const DuplicationOptions&)>;
  using EraseFn = std::function<bool(const CompanyRow&)>;

  static CompanyListDialog* forDuplication(RowsFn rows, DuplicateFn duplicate, QWidget* parent = nullptr);
  static CompanyListDialog* forDeletion(RowsFn rows, EraseFn erase, QWidget* parent = nullptr);

  ui::qt::ArrayGrid* grid() const { return grid_; }
  QPushButton* actionButton() const { return action_; }
  QCheckBox* option(int i) const { return options_[static_cast<std::size_t>(i)]; }  // duplication only
  QString detailText() const;

 private:
  CompanyListDialog(RowsFn rows, const QString& title, const QString& heading, QWidget* parent);
  void addButtons(const QString& caption, const QString& tooltip, const QString& cancelTooltip);
  void reloadRows();
  void showDetail();
  const CompanyRow* current() const;
  DuplicationOptions chosenOptions() const;

  RowsFn rowsFn_;
  std::vector<CompanyRow> rows_;
  ui::qt::ArrayGrid* grid_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* folder_ = nullptr;
  QLabel* nit_ = nullptr;
  std::vector<QCheckBox*> options_;
  QPushButton* action_ = nullptr;
};

}  // namespace orv::companies
