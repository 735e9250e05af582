// The lookup picker dialog.
#include "shell/screens/lookup_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt/work_area_source.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {

// Both combo boxes list the columns' fields in column order, so a combo index is also a column
// index; changeOrder relies on this.
LookupDialog::LookupDialog(tables::WorkArea& area, LookupGroup group, std::vector<LookupColumn> columns,
                           QWidget* parent)
    : QDialog(parent), area_(area), group_(group), columns_(std::move(columns)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(area))
{
  setWindowTitle(QStringLiteral("Seleccione un dato"));
  order_ = new QComboBox(this);
  searchField_ = new QComboBox(this);
  for (const LookupColumn& c : columns_) {
    order_->addItem(ui::qt::toQt(c.field));
    searchField_->addItem(ui::qt::toQt(c.field));
  }
  // Searches the second column when there are two or more, otherwise the first. For example, with
  // columns code and name, typing searches the name.
  searchField_->setCurrentIndex(columns_.size() > 1 ? 1 : 0);

  grid_ = new ui::qt::BrowseGrid(this);
  std::vector<ui::qt::GridColumn> gridColumns;
  for (const LookupColumn& c : columns_) {
    auto col = ui::qt::GridColumn::field(ui::qt::toQt(c.title), c.field);
    // A width of zero or less leaves the grid's default width.
    if (c.widthPx > 0)
      col.withWidth(c.widthPx);
    gridColumns.push_back(std::move(col));
  }
  grid_->setColumns(std::move(gridColumns));
  // The dialog owns the source and the grid only points at it; the destructor detaches it.
  grid_->setSource(source_.get());
  grid_->setMinimumSize(560, 300);

  search_ = new QLineEdit(this);
  search_->setMaxLength(40);
  search_->setMinimumWidth(search_->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 24);
  search_->installEventFilter(this);
  select_ = new QPushButton(QStringLiteral("&Seleccionar"), this);
  cancel_ = new QPushButton(QStringLiteral("Ca&ncelar"), this);
  select_->setAutoDefault(false);
  cancel_->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Ordenar por:"), this));
  top->addWidget(order_);
  top->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(searchField_);
  bottom->addWidget(search_, 1);
  bottom->addWidget(select_);
  bottom->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addLayout(bottom);

  // Selects the entry whose lookup order equals the area's current order and marks that column as
  // sorted. This happens before the connect below, so it does not call changeOrder. If several
  // entries match, the last one wins.
  const int current = area_.order();
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (lookupOrderFor(group_, columns_[i].field) == current) {
      order_->setCurrentIndex(static_cast<int>(i));
      grid_->setSortColumn(static_cast<int>(i));
    }
  connect(order_, &QComboBox::currentIndexChanged, this, &LookupDialog::changeOrder);
  connect(search_, &QLineEdit::textEdited, this, &LookupDialog::search);
  connect(select_, &QPushButton::clicked, this, &LookupDialog::pick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, &LookupDialog::pick);
  grid_->refresh();
  grid_->setFocus();
}

LookupDialog::~LookupDialog()
{
  // Members such as source_ are destroyed before the base class deletes the child grid, so the
  // grid is detached first to avoid holding a freed source.
  grid_->setSource(nullptr);
}

void LookupDialog::changeOrder(int index)
{
  // Guards against -1, which the combo sends when it has no selection.
  if (index < 0 || index >= static_cast<int>(columns_.size()))
    return;
  const int order = lookupOrderFor(group_, columns_[static_cast<std::size_t>(index)].field);
  // Ignores fields whose order is outside 1..orderCount, such as a field with no order at all.
  if (order <= 0 || order > area_.orderCount())
    return;
  // Remembers the record number so the same row stays current after the order changes.
  const std::uint32_t keep = area_.recno();
  area_.setOrder(order);
  area_.goTo(keep);
  grid_->setSortColumn(index);
  grid_->refresh();
}

void LookupDialog::search(const QString& text)
{
  // Uppercases the typed text in place and puts the cursor back, since setText moves it to the
  // end. setText does not emit textEdited, so this does not call search again.
  const QString upper = text.toUpper();
  if (upper != search_->text()) {
    const int pos = search_->cursorPosition();
    search_->setText(upper);
    search_->setCursorPosition(pos);
  }
  // The grid is refreshed only when LOCALIZA returns true; otherwise the view stays as it was.
  if (LOCALIZA(area_, ui::qt::fromQt(upper), ui::qt::fromQt(searchField_->currentText())))
    grid_->refresh();
}

void LookupDialog::pick()
{
  // At end of file there is no row to pick, so the dialog stays open.
  if (area_.eof())
    return;
  picked_ = true;
  accept();
}

bool LookupDialog::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      grid_->setFocus();  // CONTRKEY
      // Consumes the Enter key so it never reaches the dialog's own key handling.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Returns true only when pick() accepted the dialog; Cancel and closing the window give false.
bool LookupDialog::run(tables::WorkArea& area, LookupGroup group, const std::vector<LookupColumn>& columns,
                       QWidget* parent)
{
  LookupDialog d(area, group, columns, parent);
  d.exec();
  return d.picked();
}

}  // namespace orv::shell
