// The grid editor "Componentes" (KBEDCTRA2) over the current work area:
// one editable column per entry of EDC ({number, title, field, width in
// characters, picture, validation text}); "&Incluir" adds a row,
// "&Modificar" edits the current cell (written under the record's lock),
// "&Eliminar" deletes the row after "Borrar este registro ?", "&Buscar"
// seeks a product code, "&Terminar" closes. A validation text is evaluated
// with the typed value in "M" + field; one naming "_F4" is a lookup whose
// variable's value becomes the cell's, and an empty result is refused; such
// a column's editor has a search button, pressed by F4 inside the cell.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expr/value.h"

class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}
namespace orv::ui::qt {
class WorkAreaSource;
class BrowseGrid;
}

namespace orv::shell {


struct EditorColumn {
  std::string title;
  std::string field;      // the field of the current work area
  int widthChars = 10;
  std::string picture;
  std::string validation;  // an expression; empty accepts
};

// The columns of the runtime's EDC; entries that are not arrays of at least
// three elements are skipped.
std::vector<EditorColumn> editorColumns(const expr::Value& edc);

class GridEditorDialog final : public QDialog {
  Q_OBJECT

 public:
  GridEditorDialog(datastore::Session& s, tables::WorkArea& area, std::vector<EditorColumn> columns,
                   QWidget* parent = nullptr);
  ~GridEditorDialog() override;

  ui::qt::BrowseGrid* grid() const { return grid_; }
  QPushButton* button(const QString& caption) const;

  void include();
  void modify();
  void remove();
  void search();

  // Validation and write of one cell (public for tests).
  bool validateCell(const EditorColumn& column, const expr::Value& value);
  bool writeCell(const EditorColumn& column, const expr::Value& value);
  // The cell's search button (F4 while editing) of a "_F4" column: the
  // lookup evaluated with the typed value; the variable's value is the
  // cell's new value, nothing when it came back empty.
  std::optional<expr::Value> lookupCell(const EditorColumn& column, const expr::Value& typed);

  static void run(datastore::Session& s, QWidget* parent);

 private:
  datastore::Session& s_;
  tables::WorkArea& area_;
  std::vector<EditorColumn> columns_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace orv::shell
