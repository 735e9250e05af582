#include "ui/qt/grid_column.h"

namespace orv::ui::qt {

GridColumn GridColumn::field(QString title, std::string name)
{
  GridColumn c;
  c.title = std::move(title);
  c.value = [name = std::move(name)](RowSource& row) { return row.value(row.fieldIndex(name)); };
  return c;
}

GridColumn GridColumn::element(QString title, int index)
{
  GridColumn c;
  c.title = std::move(title);
  c.elementIndex = index;
  c.value = [index](RowSource& row) { return row.value(index); };
  return c;
}

GridColumn GridColumn::expression(QString title, std::string text)
{
  GridColumn c;
  c.title = std::move(title);
  c.value = [text = std::move(text)](RowSource& row) { return row.evaluate(text); };
  return c;
}

GridColumn GridColumn::computed(QString title, CellValueFn fn)
{
  GridColumn c;
  c.title = std::move(title);
  c.value = std::move(fn);
  return c;
}

GridColumn& GridColumn::editable(CellValidateFn v, CellWriteFn w)
{
  isEditable = true;
  validate = std::move(v);
  write = std::move(w);
  return *this;
}

}  // namespace orv::ui::qt
