// The footer row under a BrowseGrid: one text per column, painted as header
// sections aligned with the columns shown above it.
#pragma once

#include <QWidget>

namespace orv::ui::qt {

class BrowseGrid;

class FooterBar final : public QWidget {
 public:
  explicit FooterBar(BrowseGrid* grid);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrowseGrid* grid_;
};

}  // namespace orv::ui::qt
