#include "ui/qt/footer_bar.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

#include "ui/qt/browse_grid.h"

namespace orv::ui::qt {

FooterBar::FooterBar(BrowseGrid* grid) : QWidget(grid), grid_(grid)
{
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FooterBar::sizeHint() const
{
  return {100, grid_->view()->horizontalHeader()->sizeHint().height()};
}

void FooterBar::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  QTableView* view = grid_->view();
  QHeaderView* header = view->horizontalHeader();
  const int left = view->geometry().x() - geometry().x() + view->viewport()->geometry().x();
  for (int c = 0; c < static_cast<int>(grid_->columns().size()); ++c) {
    if (header->isSectionHidden(c))
      continue;
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = QRect(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
    opt.section = c;
    opt.text = grid_->footer(c);
    opt.textAlignment = grid_->model()->alignment(c) & Qt::AlignHorizontal_Mask;
    opt.textAlignment |= Qt::AlignVCenter;
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_Header, &opt, &p, this);
  }
}

}  // namespace orv::ui::qt
