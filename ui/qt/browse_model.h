// The page of rows a BrowseGrid shows: only the rows that fit the view, read
// from the row source with their formatted texts and colours. The grid
// decides which rows; the model only holds them for the view.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <vector>

#include "ui/qt/grid_column.h"

namespace orv::ui::qt {

struct RowColors {
  QColor foreground;  // invalid: the view's own
  QColor background;
};

struct PageRow {
  RowId id = kNoRow;
  std::vector<expr::Value> values;
  QStringList texts;
  RowColors colors;
};

// A cell's text as shown: without the padding on the side it is aligned to
// (trailing blanks of left-aligned texts, leading blanks of right-aligned numbers).
QString shownText(const QString& text, Qt::Alignment alignment);

class BrowseModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit BrowseModel(QObject* parent = nullptr);

  // The columns stay owned by the grid; call again after they change.
  void setColumns(const std::vector<GridColumn>* columns);
  void setPage(std::vector<PageRow> rows);
  void replaceRow(int row, PageRow r);
  const std::vector<PageRow>& page() const { return rows_; }
  const PageRow& pageRow(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  int rowOf(RowId id) const;  // -1 when not in the page

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Qt::Alignment alignment(int column, int row = -1) const;

 private:
  const std::vector<GridColumn>* columns_ = nullptr;
  std::vector<PageRow> rows_;
};

}  // namespace orv::ui::qt
