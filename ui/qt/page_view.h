// The table view inside a BrowseGrid. It shows one page of rows and never
// scrolls by itself: navigation keys, the wheel, double clicks and changes of
// the current cell go to the grid, which moves the row source and reloads
// the page.
#pragma once

#include <QTableView>

namespace orv::ui::qt {

class BrowseGrid;

class PageView final : public QTableView {
 public:
  explicit PageView(BrowseGrid* grid);

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  // Opens the editor of a cell (public for the grid).
  bool openEditor(const QModelIndex& index);
  QWidget* editorOf(const QModelIndex& index) const { return indexWidget(index); }
  bool editing() const { return state() == EditingState; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  BrowseGrid* grid_;
};

}  // namespace orv::ui::qt
