// The generic table editor and browse.
#include "reports/screens/table_editor.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "expr/utf8.h"
#include "reports/logic/reports_context.h"
#include "reports/logic/table_listing.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/grid_column.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"
#include "ui/ui.h"

namespace orv::reports {

using ui::qt::fromQt;
using ui::qt::toQt;

TableEditor::TableEditor(ReportsContext& cx, tables::WorkArea& area, const QString& title, Style style,
                         std::vector<Column> columns, QWidget* parent)
    : QDialog(parent), cx_(cx), s_(cx.session()), area_(area), columns_(std::move(columns)) {
  setWindowTitle(title);
  listingTitle_ = style == Style::Editor ? QStringLiteral("Listado de Informes Adicionales") : title;
  if (columns_.empty())
    for (int i = 0; i < area.fieldCount(); ++i) {
      const std::string name = area.header().fields[static_cast<std::size_t>(i)].desc.name;
      columns_.push_back({name, name});
    }
  source_ = std::make_unique<ui::qt::WorkAreaSource>(area, &s_.rt);
  grid_ = new ui::qt::BrowseGrid(this);
  std::vector<ui::qt::GridColumn> cols;
  for (const Column& c : columns_) {
    const int field = area.fieldPos(expr::utf8::toUpper(c.field));
    fields_.push_back(field);
    auto col = ui::qt::GridColumn::field(toQt(c.title), c.field);
    const char type = field >= 0 ? area.header().fields[static_cast<std::size_t>(field)].desc.type : 'C';
    if (field >= 0 && type != 'M')
      col.editable({}, [this, field](ui::qt::RowSource&, const expr::Value& v) { return writeCell(field, v); });
    cols.push_back(std::move(col));
  }
  grid_->setColumns(std::move(cols));
  grid_->setSource(source_.get());
  grid_->setMinimumSize(720, 360);

  const bool editor = style == Style::Editor;
  const std::vector<std::pair<QString, std::function<void()>>> actions = {
      {QStringLiteral("&Nuevo"), [this] { addRecord(); }},
      {editor ? QStringLiteral("&Modificar") : QStringLiteral("&Modifica"), [this] { modifyRow(); }},
      {editor ? QStringLiteral("&Borrar") : QStringLiteral("&Elimina"), [this] { deleteRecord(); }},
      {QStringLiteral("&Buscar"), [this] { search(); }},
      {QStringLiteral("&Imprimir"), [this] { print(); }},
      {QStringLiteral("&Salir"), [this] { accept(); }}};
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const auto& [caption, action] : actions) {
    if (editor && caption == QStringLiteral("&Buscar")) continue;
    auto* b = new QPushButton(caption, this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, action);
    row->addWidget(b);
    buttons_.push_back(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(row);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, [this](ui::qt::RowId, int column) { editCell(column); });
  connect(grid_, &ui::qt::BrowseGrid::cellEdited, this, [this](ui::qt::RowId, int column) {
    if (rowEditing_ < 0 || column != rowEditing_) return;
    rowEditing_ = column + 1 < static_cast<int>(columns_.size()) ? column + 1 : -1;
    if (rowEditing_ >= 0) editCell(rowEditing_);
  });
}

TableEditor::~TableEditor() { grid_->setSource(nullptr); }

QPushButton* TableEditor::button(const QString& caption) const {
  for (QPushButton* b : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

bool TableEditor::writeCell(int field, const expr::Value& value) {
  if (!source_->isOpen() || area_.eof()) return false;
  const std::uint32_t recno = area_.recno();
  if (!area_.exclusive() && !area_.lockRecord(recno).isOk()) {
    s_.ui.message("Fichero no disponible", "Atención.....", ui::Icon::Warning);
    return false;
  }
  tables::Status st = area_.put(field, value);
  if (st) st = area_.commit();
  if (!area_.exclusive()) area_.unlockRecord(recno);
  if (!st) s_.ui.message(st.message(), "Error.....", ui::Icon::Stop);
  return st.isOk();
}

void TableEditor::editCell(int column) {
  if (column < 0 || column >= static_cast<int>(fields_.size()) || !source_->isOpen() || area_.eof()) return;
  const int field = fields_[static_cast<std::size_t>(column)];
  if (field >= 0 && area_.header().fields[static_cast<std::size_t>(field)].desc.type == 'M') return editMemo(field);
  grid_->setCurrentColumn(column);
  grid_->editCurrent();
}

void TableEditor::editMemo(int field) {
  auto v = area_.get(field);
  bool ok = false;
  const QString text = QInputDialog::getMultiLineText(this, toQt(columns_[0].title), toQt(area_.header().fields[static_cast<std::size_t>(field)].desc.name),
                                                      toQt(v && v->isText() ? v->text() : std::string()), &ok);
  if (ok && writeCell(field, expr::Value::memo(fromQt(text)))) grid_->refresh();
}

void TableEditor::addRecord() {
  if (!source_->isOpen()) return;
  tables::Status st = area_.appendBlank();
  if (st) st = area_.commit();
  if (!st) {
    s_.ui.message(st.message(), "Error.....", ui::Icon::Stop);
    return;
  }
  source_->reload();
  grid_->goToRow(area_.recno());
  grid_->refresh();
  modifyRow();
}

void TableEditor::modifyRow() {
  if (!source_->isOpen() || area_.eof()) return;
  rowEditing_ = 0;
  editCell(0);
}

void TableEditor::deleteRecord() {
  if (!source_->isOpen() || area_.eof()) return;
  if (s_.ui.ask("Desea eliminar este registro ?", "Por favor confirme", {"Si", "No"}, ui::Icon::Question) != 0) return;
  const std::uint32_t recno = area_.recno();
  if (!area_.exclusive() && !area_.lockRecord(recno).isOk()) {
    s_.ui.message("Fichero no disponible", "Atención.....", ui::Icon::Warning);
    return;
  }
  tables::Status st = area_.deleteRecord();
  if (!area_.exclusive()) area_.unlockRecord(recno);
  if (st && area_.exclusive()) st = area_.pack();
  if (!st) s_.ui.message(st.message(), "Error.....", ui::Icon::Stop);
  source_->reload();
  grid_->refresh();
}

void TableEditor::search() {
  if (!source_->isOpen() || columns_.empty()) return;
  auto text = s_.ui.askText(columns_[0].title + ":", "Buscar", "", "@!");
  if (!text) return;
  const std::string wanted = expr::utf8::toUpper(*text);
  const std::uint32_t start = area_.eof() ? 0 : area_.recno();
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) area_.goTop();
    for (; !area_.eof(); area_.skip()) {
      auto v = area_.get(fields_[0]);
      if (v && v->isText() && expr::utf8::toUpper(v->text()).find(wanted) != std::string::npos) {
        grid_->goToRow(area_.recno());
        return;
      }
    }
  }
  if (start) area_.goTo(start);
  grid_->refresh();
}

void TableEditor::print() {
  if (!source_->isOpen()) return;
  printTableListing(cx_, area_, fromQt(listingTitle_));
  grid_->refresh();
}

void TableEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Insert: addRecord(); return;
    case Qt::Key_Delete: deleteRecord(); return;
    default: QDialog::keyPressEvent(event);
  }
}

}  // namespace orv::reports
