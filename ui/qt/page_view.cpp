#include "ui/qt/page_view.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "ui/qt/browse_grid.h"

namespace orv::ui::qt {

PageView::PageView(BrowseGrid* grid) : QTableView(grid), grid_(grid)
{
  setEditTriggers(NoEditTriggers);
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setWordWrap(false);
}

void PageView::scrollTo(const QModelIndex&, ScrollHint)
{
  // The page always fits; columns scroll by whole columns in the grid.
}

bool PageView::openEditor(const QModelIndex& index)
{
  return edit(index, AllEditTriggers, nullptr);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
  if (!grid_->handleKey(event))
    QTableView::keyPressEvent(event);
}

void PageView::wheelEvent(QWheelEvent* event)
{
  const int steps = event->angleDelta().y() / 40;  // 3 rows per notch
  if (steps != 0)
    grid_->moveBy(-steps);
  event->accept();
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  grid_->onActivate(index.row(), index.column(), true);
  event->accept();
}

void PageView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
  QTableView::currentChanged(current, previous);
  if (current.isValid())
    grid_->onViewCurrentChanged(current.row(), current.column());
}

}  // namespace orv::ui::qt
