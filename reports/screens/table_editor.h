// The generic table editor (MIBROWSEG) and browse (BROWSEFW) over an open
// work area: a grid of the fields; "&Nuevo" (also Insert) appends a record
// and edits it, "&Modificar" (also Enter) edits the row's cells one after
// another, a double click edits one cell (a memo in a text editor),
// "&Borrar" (also Delete) asks "Desea eliminar este registro ?" ("Si" /
// "No", "Por favor confirme") and deletes (and packs a table held
// exclusively), "&Imprimir" lists the table ("Listado de Informes
// Adicionales"; the browse's own title), "&Salir" closes. Every cell is
// written under the record's lock; "Fichero no disponible" when it cannot
// be taken. BROWSEFW names its buttons "&Modifica" and "&Elimina" and adds
// "&Buscar".
#pragma once

#include <QDialog>

#include <memory>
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
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::reports {

class ReportsContext;

class TableEditor final : public QDialog {
  Q_OBJECT

 public:
  enum class Style { Editor, Browse };
  struct Column {
    std::string field;
    std::string title;
  };
  // Every field when `columns` is empty.
  TableEditor(ReportsContext& cx, tables::WorkArea& area, const QString& title, Style style,
              std::vector<Column> columns = {}, QWidget* parent = nullptr);
  ~TableEditor() override;

  ui::qt::BrowseGrid* grid() const { return grid_; }
  QPushButton* button(const QString& caption) const;

  void addRecord();
  void modifyRow();
  void deleteRecord();
  void search();
  void print();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool writeCell(int field, const expr::Value& value);
  void editCell(int column);
  void editMemo(int field);

  ReportsContext& cx_;
  datastore::Session& s_;
  tables::WorkArea& area_;
  std::vector<Column> columns_;
  std::vector<int> fields_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  std::vector<QPushButton*> buttons_;
  int rowEditing_ = -1;  // the column being edited by "&Modificar", -1 when none
  QString listingTitle_;
};

}  // namespace orv::reports
