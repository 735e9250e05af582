// Edits a BrowseGrid cell in place with a PictureLineEdit holding the
// column's picture: Enter or Tab commits (the column's validation may refuse
// and keep the editor open; the column's write stores the value), Escape
// leaves the cell unchanged.
#pragma once

#include <QStyledItemDelegate>

namespace orv::ui::qt {

class BrowseGrid;

class CellDelegate final : public QStyledItemDelegate {
 public:
  CellDelegate(BrowseGrid* grid, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  BrowseGrid* grid_;
};

}  // namespace orv::ui::qt
