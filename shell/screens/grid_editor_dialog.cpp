// The grid editor of child rows.
#include "shell/screens/grid_editor_dialog.h"

#include <QBoxLayout>
#include <QPushButton>

#include "datastore/logic/session.h"
#include "ui/qt/work_area_source.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {
namespace {

std::string textAt(const expr::Array& a, std::size_t i)
{
  // A missing or non-text item gives an empty string, so a short or mixed row still yields a
  // column.
  return i < a.size() && a[i].isText() ? a[i].text() : std::string();
}

// "ALIAS->FIELD" -> "FIELD".
std::string bareField(const std::string& f)
{
  const auto arrow = f.find("->");
  // Only the text after the first arrow is kept, so "A->B" gives "B". A name without an arrow is
  // returned whole.
  return arrow == std::string::npos ? f : f.substr(arrow + 2);
}

}  // namespace

std::vector<EditorColumn> editorColumns(const expr::Value& edc)
{
  std::vector<EditorColumn> out;
  // Anything but an array gives no columns. Rows that are not arrays or have fewer than three
  // items are skipped, and item 0 of a row is never read.
  if (!edc.isArray())
    return out;
  for (const expr::Value& row : *edc.array()) {
    if (!row.isArray() || row.array()->size() < 3)
      continue;
    const expr::Array& a = *row.array();
    EditorColumn c;
    c.title = textAt(a, 1);
    c.field = bareField(textAt(a, 2));
    // The width comes from item 3 only when it is a number; otherwise widthChars keeps its
    // default.
    if (a.size() > 3 && a[3].isNumber())
      c.widthChars = static_cast<int>(a[3].number().toInt());
    c.picture = textAt(a, 4);
    c.validation = textAt(a, 5);
    out.push_back(std::move(c));
  }
  return out;
}

GridEditorDialog::GridEditorDialog(datastore::Session& s, tables::WorkArea& area, std::vector<EditorColumn> columns,
                                   QWidget* parent)
    : QDialog(parent), s_(s), area_(area), columns_(std::move(columns)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(area, &s.rt))
{
  setWindowTitle(QStringLiteral("Componentes"));
  grid_ = new ui::qt::BrowseGrid(this);
  std::vector<ui::qt::GridColumn> cols;
  int width = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const EditorColumn& c = columns_[i];
    auto col = ui::qt::GridColumn::field(ui::qt::toQt(c.title), c.field).withWidthChars(c.widthChars);
    if (!c.picture.empty())
      col.withPicture(ui::qt::toQt(c.picture));
    // The callbacks capture the column index and read columns_ when called. This works because
    // columns_ is not resized after construction.
    col.editable([this, i](const expr::Value& v) { return validateCell(columns_[i], v); },
                 [this, i](ui::qt::RowSource&, const expr::Value& v) { return writeCell(columns_[i], v); });
    // A validation containing "_F4" marks a lookup column. It gets the F4 lookup, and both
    // validation and writing then read back the value left in the M variable.
    if (c.validation.find("_F4") != std::string::npos)
      col.withLookup([this, i](const expr::Value& typed) { return lookupCell(columns_[i], typed); });
    cols.push_back(std::move(col));
    // The width estimate is 9 pixels per character. For three 15-character columns, 405 + 40 = 445
    // is under 520, so the layout is narrow: the grid is at least 445 wide and the buttons stand
    // in a column to its right.
    width += c.widthChars * 9;
  }
  grid_->setColumns(std::move(cols));
  grid_->setSource(source_.get());
  grid_->setEditOnActivate(true);
  const bool narrow = width + 40 < 520;
  grid_->setMinimumSize(std::max(narrow ? 360 : 520, width + 40), 260);
  auto* buttons = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  for (const char* caption : {"&Incluir", "&Modificar", "&Eliminar", "&Buscar", "&Terminar"}) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    buttons_.push_back(b);
  }
  buttons->addStretch();
  auto* layout = new QBoxLayout(narrow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  connect(buttons_[0], &QPushButton::clicked, this, &GridEditorDialog::include);
  connect(buttons_[1], &QPushButton::clicked, this, &GridEditorDialog::modify);
  connect(buttons_[2], &QPushButton::clicked, this, &GridEditorDialog::remove);
  connect(buttons_[3], &QPushButton::clicked, this, &GridEditorDialog::search);
  // buttons_ follows the caption order, so indexes 0 to 4 are Incluir to Terminar. Terminar only
  // accepts the dialog.
  connect(buttons_[4], &QPushButton::clicked, this, &QDialog::accept);
  grid_->refresh();
}

GridEditorDialog::~GridEditorDialog()
{
  // source_ is destroyed before QWidget's destructor deletes the child grid. Detaching it first
  // keeps the grid from holding a dangling source while it is torn down.
  grid_->setSource(nullptr);
}

QPushButton* GridEditorDialog::button(const QString& caption) const
{
  // Captions are compared in full, mnemonic included, for example "&Buscar".
  for (QPushButton* b : buttons_)
    if (b->text() == caption)
      return b;
  return nullptr;
}

bool GridEditorDialog::validateCell(const EditorColumn& column, const expr::Value& value)
{
  if (column.validation.empty())
    return true;
  // The typed value is placed in "M" plus the field name, for example MCODIGO for CODIGO, where
  // the validation expression reads it.
  const std::string var = "M" + column.field;
  try {
    s_.rt.vars().set(var, value);
    s_.rt.evaluate(column.validation);
    // A plain validation passes whenever it evaluates without throwing; its result is not
    // examined. A lookup one passes only if it leaves the M variable non-empty.
    if (column.validation.find("_F4") == std::string::npos)
      return true;
    const expr::Value* back = s_.rt.vars().find(var);
    return back && !back->isEmpty();
  } catch (const std::exception& e) {
    s_.ui.message(e.what(), "Error.....", ui::Icon::Stop);
    return false;
  }
}

std::optional<expr::Value> GridEditorDialog::lookupCell(const EditorColumn& column, const expr::Value& typed)
{
  const std::string var = "M" + column.field;
  try {
    s_.rt.vars().set(var, typed);
    // The validation expression performs the lookup. Whatever it leaves in the M variable is the
    // choice, and empty or missing means nothing was chosen.
    s_.rt.evaluate(column.validation);
  } catch (const std::exception& e) {
    s_.ui.message(e.what(), "Error.....", ui::Icon::Stop);
    return std::nullopt;
  }
  const expr::Value* chosen = s_.rt.vars().find(var);
  if (!chosen || chosen->isEmpty())
    return std::nullopt;
  return *chosen;
}

bool GridEditorDialog::writeCell(const EditorColumn& column, const expr::Value& value)
{
  expr::Value stored = value;
  // For lookup columns, the value stored is the one the lookup left in the M variable, not the
  // typed value.
  if (column.validation.find("_F4") != std::string::npos)
    if (const expr::Value* v = s_.rt.vars().find("M" + column.field))
      stored = *v;
  // A shared table needs the record lock, and a lock already held is reused. Exclusive use skips
  // locking.
  if (!area_.exclusive() && !area_.isLocked(area_.recno()) && !area_.lockRecord()) {
    s_.ui.message("Registro bloqueado en " + std::string(area_.alias()) + ". Por favor espere ...", "Atención.....",
                  ui::Icon::Warning);
    return false;
  }
  const bool ok = area_.put(column.field, stored).isOk();
  // All locks are released after every write attempt, whether or not the put succeeded.
  area_.unlockAll();
  return ok;
}

void GridEditorDialog::include()
{
  if (!area_.appendBlank()) {
    s_.ui.message("No se pudo agregar el registro en " + std::string(area_.alias()) + ".", "Error.....",
                  ui::Icon::Stop);
    return;
  }
  // Locks are dropped right after appending; each cell write then takes its own lock in writeCell.
  area_.unlockAll();
  grid_->refresh();
  // Editing of the new row starts in its first column.
  grid_->setCurrentColumn(0);
  grid_->setFocus();
  grid_->editCurrent();
}

void GridEditorDialog::modify()
{
  grid_->setFocus();
  grid_->editCurrent();
}

void GridEditorDialog::remove()
{
  if (area_.eof())
    return;
  // Only the first choice, "&Si", returns 0 and lets the deletion go ahead.
  if (s_.ui.ask("Borrar este registro ?", "Por favor confirme", {"&Si", "&No"}, ui::Icon::Question) != 0)
    return;
  if (!area_.exclusive() && !area_.lockRecord()) {
    s_.ui.message("Registro bloqueado en " + std::string(area_.alias()) + ". Por favor espere ...", "Atención.....",
                  ui::Icon::Warning);
    return;
  }
  area_.deleteRecord();
  area_.unlockAll();
  // pack runs only in exclusive use. In both cases the table then returns to its first record.
  if (area_.exclusive())
    area_.pack();
  area_.goTop();
  grid_->refresh();
}

void GridEditorDialog::search()
{
  // The code is asked with the "@!" picture. Cancelling or leaving it empty does nothing.
  auto code = s_.ui.askText("Código Producto", "Buscar", "", "@!");
  if (!code || code->empty())
    return;
  const std::uint32_t keep = area_.recno();
  // If the seek fails or ends at end of file, the record that was current before is restored.
  auto found = area_.seek(expr::Value(*code), true);
  if (!found || area_.eof())
    area_.goTo(keep);
  grid_->refresh();
}

void GridEditorDialog::run(datastore::Session& s, QWidget* parent)
{
  tables::WorkArea* area = s.ws.current();
  if (!area) {
    s.ui.message("No hay una tabla abierta para editar.", "Atención.....", ui::Icon::Warning);
    return;
  }
  const expr::Value* edc = s.rt.vars().find("EDC");
  // Columns come from the EDC variable. When it is missing or yields no columns, a warning is
  // shown and no dialog opens.
  std::vector<EditorColumn> columns = edc ? editorColumns(*edc) : std::vector<EditorColumn>{};
  if (columns.empty()) {
    s.ui.message("No se definieron las columnas del editor (EDC).", "Atención.....", ui::Icon::Warning);
    return;
  }
  // LEDCTRAVS is set true just before the dialog runs and false after exec returns.
  s.rt.vars().set("LEDCTRAVS", expr::Value(true));
  GridEditorDialog d(s, *area, std::move(columns), parent);
  d.exec();
  s.rt.vars().set("LEDCTRAVS", expr::Value(false));
}

}  // namespace orv::shell
