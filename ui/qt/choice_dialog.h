// A list to choose one row from: a read-only grid with the given headers,
// positioned on the initial row; Enter, a double click or "&Seleccionar"
// pick the current row, "Ca&ncelar" or closing picks none.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

namespace orv::ui::qt {

class ArrayGrid;

class ChoiceDialog final : public QDialog {
  Q_OBJECT

 public:
  ChoiceDialog(const QString& title, const std::vector<std::string>& headers,
               const std::vector<std::vector<std::string>>& rows, int initial, QWidget* parent = nullptr);

  ArrayGrid* grid() const { return grid_; }
  // The row picked, -1 when none.
  int choice() const { return choice_; }

 private:
  void pick();

  ArrayGrid* grid_ = nullptr;
  int choice_ = -1;
};

}  // namespace orv::ui::qt
