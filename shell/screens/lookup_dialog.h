// The lookup picker (EDITORVS): "Seleccione un dato". On top "Ordenar por:"
// with the field names of the columns (choosing one changes the order,
// CAMBIATAG, the current record stays and the sorted column is marked); in
// the middle a read-only grid over the work area; below, the field to
// search in, the search input (each key searches the typed text as a
// substring of that field, LOCALIZA; Enter moves to the grid) and the
// buttons "&Seleccionar" and "Ca&ncelar". Enter or double click on the grid
// picks the row.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "shell/logic/lookup.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv::tables {
class WorkArea;
}
namespace orv::ui::qt {
class WorkAreaSource;
class BrowseGrid;
}

namespace orv::shell {


class LookupDialog final : public QDialog {
  Q_OBJECT

 public:
  LookupDialog(tables::WorkArea& area, LookupGroup group, std::vector<LookupColumn> columns,
               QWidget* parent = nullptr);
  ~LookupDialog() override;

  bool picked() const { return picked_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QComboBox* orderChoice() const { return order_; }
  QComboBox* searchField() const { return searchField_; }
  QLineEdit* searchInput() const { return search_; }
  QPushButton* selectButton() const { return select_; }
  QPushButton* cancelButton() const { return cancel_; }

  // LOCALIZA for a text, as if it had been typed into the search input.
  void search(const QString& text);

  // The picker as the lookup calls it.
  static bool run(tables::WorkArea& area, LookupGroup group, const std::vector<LookupColumn>& columns,
                  QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void changeOrder(int index);
  void pick();

  tables::WorkArea& area_;
  LookupGroup group_;
  std::vector<LookupColumn> columns_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QComboBox* order_ = nullptr;
  QComboBox* searchField_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* select_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool picked_ = false;
};

}  // namespace orv::shell
