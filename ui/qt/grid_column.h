// One column of a BrowseGrid: title, how its value is read from the row
// under the cursor, picture, width, alignment, and optionally in-place
// editing (picture mask, validation, and the write the screen provides,
// which locks and stores the value).
//
//   GridColumn::field("Código", "CODIGO").withPicture("@K!").withWidth(80)
//   GridColumn::computed("Docum.", [](RowSource& r) { ... })
//   GridColumn::element("Valor a cobrar", 2).withPicture("@K 999,999,999.99")
//       .editable(validate, write)
#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <string>

#include "ui/qt/row_source.h"

namespace orv::ui::qt {

using CellValueFn = std::function<expr::Value(RowSource& row)>;
// Accepts or refuses a typed value (a refusal keeps the editor open; the
// validation shows its own message).
using CellValidateFn = std::function<bool(const expr::Value& value)>;
// Stores an accepted value into the row under the cursor; false when it
// could not be written (the cell keeps its old value).
using CellWriteFn = std::function<bool(RowSource& row, const expr::Value& value)>;
// A lookup behind the cell's button (and F4 while editing): given what is
// typed, the value to put into the cell, or nothing when none was chosen.
using CellLookupFn = std::function<std::optional<expr::Value>(const expr::Value& typed)>;

struct GridColumn {
  QString title;
  CellValueFn value;
  QString picture;         // empty: the value's plain text
  int width = 0;           // pixels; 0: from the title and the first values
  Qt::Alignment alignment; // empty: numbers right, everything else left
  bool isEditable = false;
  CellValidateFn validate;
  CellWriteFn write;
  int elementIndex = -1;   // the array element shown, for element() columns
  CellLookupFn lookup;     // set: the editor shows a search button

  // A field of the row by name ("CODIGO"; work areas and named arrays).
  static GridColumn field(QString title, std::string name);
  // An element of an array row by position (0-based).
  static GridColumn element(QString title, int index);
  // An expression over the row ("TIP+' '+NUMERO"), evaluated by the source.
  static GridColumn expression(QString title, std::string text);
  static GridColumn computed(QString title, CellValueFn fn);

  GridColumn& withPicture(QString p) { picture = std::move(p); return *this; }
  GridColumn& withWidth(int px) { width = px; return *this; }
  // Width in characters, 9 pixels each as the grid editor sizes its cells.
  GridColumn& withWidthChars(int chars) { width = chars * 9; return *this; }
  GridColumn& withAlignment(Qt::Alignment a) { alignment = a; return *this; }
  GridColumn& editable(CellValidateFn v = {}, CellWriteFn w = {});
  GridColumn& withLookup(CellLookupFn fn) { lookup = std::move(fn); return *this; }
};

}  // namespace orv::ui::qt
