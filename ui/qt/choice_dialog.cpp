#include "ui/qt/choice_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt/array_grid.h"
#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

ChoiceDialog::ChoiceDialog(const QString& title, const std::vector<std::string>& headers,
                           const std::vector<std::vector<std::string>>& rows, int initial, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(title);
  grid_ = new ArrayGrid;
  grid_->setEditOnActivate(false);

  std::size_t columns = headers.size();
  for (const auto& r : rows)
    columns = std::max(columns, r.size());
  std::vector<GridColumn> cols;
  for (std::size_t c = 0; c < columns; ++c)
    cols.push_back(GridColumn::element(c < headers.size() ? toQt(headers[c]) : QString(), static_cast<int>(c)));
  grid_->setColumns(std::move(cols));

  std::vector<ValueRow> values;
  values.reserve(rows.size());
  for (const auto& r : rows) {
    ValueRow row;
    for (const auto& cell : r)
      row.emplace_back(cell);
    values.push_back(std::move(row));
  }
  grid_->setRows(std::move(values));
  grid_->setCurrentIndex(initial);
  connect(grid_, &BrowseGrid::activated, this, &ChoiceDialog::pick);

  auto* select = new QPushButton(QStringLiteral("&Seleccionar"));
  auto* cancel = new QPushButton(QStringLiteral("Ca&ncelar"));
  select->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(select, &QPushButton::clicked, this, &ChoiceDialog::pick);
  connect(cancel, &QPushButton::clicked, this, &ChoiceDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(select);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  resize(560, 360);
  grid_->setFocus();
}

void ChoiceDialog::pick()
{
  choice_ = grid_->currentIndex();
  if (choice_ >= 0)
    accept();
}

}  // namespace orv::ui::qt
