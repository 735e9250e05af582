// The sequences screen.
#include "numbering/screens/sequences_screen.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/document_sequences.h"
#include "numbering/logic/sequence_table.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/work_area_source.h"

namespace orv::numbering {

using ui::qt::GridColumn;

SequencesScreen::SequencesScreen(datastore::Session& s, QWidget* parent) : Screen(parent), s_(s) {
  setWindowTitle(QString::fromUtf8("Consecutivos de Documentos"));
  grid_ = new ui::qt::BrowseGrid;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  buttonRow()->addStretch();
  QPushButton* exit = addButton(QStringLiteral("&Salir"), QStringLiteral("Salir de Consecutivos de Documentos"), true);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  layout->addLayout(buttonRow());
  setDefaultFocus(grid_);
  resize(560, 360);
}

SequencesScreen::~SequencesScreen() { release(); }

bool SequencesScreen::load() {
  const std::string alias = datastore::GETNEWALIAS(s_, "NuDc");
  if (!datastore::ABRIR(s_, alias, companyTablePath(s_, "ORVNUDOC"), "S", {companyIndexPath(s_, "ORVNUDOC")}))
    return false;
  area_ = s_.ws.find(alias);
  area_->setOrder(0);
  area_->goTop();
  source_ = std::make_unique<ui::qt::WorkAreaSource>(*area_, &s_.rt);
  grid_->setSource(source_.get());
  grid_->setColumns({
      GridColumn::field(QStringLiteral("DOCUMENTO"), "DESCRIP").withWidthChars(40),
      GridColumn::field(QStringLiteral("NUMERO"), "NUM_INI")
          .withWidthChars(12)
          .editable([this](const expr::Value& v) { return validateNumber(v); },
                    [this](ui::qt::RowSource&, const expr::Value& v) { return writeNumber(v); }),
  });
  grid_->setFrozenColumns(1);
  grid_->setCurrentColumn(1);
  return true;
}

void SequencesScreen::refresh() { grid_->refresh(); }

void SequencesScreen::release() {
  grid_->setSource(nullptr);
  source_.reset();
  if (area_) s_.ws.close(area_->number());
  area_ = nullptr;
}

bool SequencesScreen::validateNumber(const expr::Value& value) {
  if (value.isText() && !datastore::trimBoth(value.text()).empty()) return true;
  s_.ui.message("Debe ingresar el próximo número del documento.", "Atención.....", ui::Icon::Stop);
  return false;
}

bool SequencesScreen::writeNumber(const expr::Value& value) {
  return area_ && value.isText() && setSequenceNumber(s_, *area_, value.text());
}

}  // namespace orv::numbering
