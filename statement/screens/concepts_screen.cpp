// BROWSECTSBAL and NEWBALANC.
#include "statement/screens/concepts_screen.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/concept_plan.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::statement {

using ui::qt::GridColumn;
using ui::qt::PictureLineEdit;
using ui::qt::RowSource;

namespace {

// The field is looked up by name on each call. A value that is not text gives an empty string.
std::string rowText(RowSource& r, const char* field) {
  const expr::Value v = r.value(r.fieldIndex(field));
  return v.isText() ? v.text() : std::string();
}

QPushButton* button(QWidget* parent, const char* caption, const char* tip) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setToolTip(QString::fromUtf8(tip));
  // Every button has autoDefault off, so Enter in the edit or the grid does not press it.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

ConceptForm::ConceptForm(datastore::Session& s, inventory::OpenedTable& concepts, char mode, QWidget* parent)
    : QDialog(parent), s_(s), concepts_(concepts), mode_(mode) {
  setWindowTitle(QStringLiteral("Concepto para PyG y Flujo de Caja"));
  tables::WorkArea& a = concepts.area();
  // Modify mode reads the current row only when the area is not at eof. Otherwise the form starts
  // as for a new concept, with tipo "I".
  const bool current = mode == 'M' && !a.eof();
  std::string text, tipo = "I";
  if (current) {
    auto t = a.get("CONCEPTO");
    auto k = a.get("TIPO");
    text = t && t->isText() ? t->text() : std::string();
    tipo = k && k->isText() ? k->text() : std::string();
  }
  auto* kind = new QGroupBox(QStringLiteral("Tipo de concepto"), this);
  income_ = new QRadioButton(QStringLiteral("&Ingreso"), kind);
  expense_ = new QRadioButton(QStringLiteral("&Egreso"), kind);
  auto* group = new QButtonGroup(this);
  group->addButton(income_, 1);
  group->addButton(expense_, 2);
  (isIncome(tipo) ? income_ : expense_)->setChecked(true);
  auto* kindLayout = new QHBoxLayout(kind);
  kindLayout->addWidget(income_);
  kindLayout->addWidget(expense_);

  text_ = new PictureLineEdit(this);
  text_->setPicture(QStringLiteral("@K"));
  // The text is right-trimmed and padded to kConceptWidth, so the edit shows a fixed-width field
  // under the "@K" picture.
  text_->setValue(expr::Value(datastore::padRight(datastore::trimRight(text), kConceptWidth)), kConceptWidth);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Concepto:"), text_);

  auto* accept = button(this, "&Aceptar", "Graba Concepto");
  auto* cancel = button(this, "&Cancelar", "Cancela inclusión datos");
  // Cancel skips the edit's validation, so an invalid entry does not block closing.
  PictureLineEdit::skipValidationOn(cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(kind);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(accept, &QPushButton::clicked, this, [this] {
    // The dialog closes only when save returns true. A failed check or write keeps it open.
    if (save()) QDialog::accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  text_->setFocus();
}

bool ConceptForm::save() {
  // If the edit refuses to commit, focus returns to it and nothing is written.
  if (!text_->commit()) {
    text_->setFocus();
    return false;
  }
  const expr::Value v = text_->value();
  const std::string text = v.isText() ? v.text() : std::string();
  // A text made only of blanks is refused without a message.
  if (datastore::trimBoth(text).empty()) {
    text_->setFocus();
    return false;
  }
  // Option 1 means income and 2 means expense. mode_ ('N' or 'M') is passed through, and with 'M'
  // GRABACTABAL writes the area's current row.
  return GRABACTABAL(s_, concepts_.area(), mode_, income_->isChecked() ? 1 : 2, text);
}

ConceptsScreen::ConceptsScreen(datastore::Session& s, std::unique_ptr<inventory::OpenedTable> concepts,
                               QWidget* parent)
    : QDialog(parent),
      s_(s),
      concepts_(std::move(concepts)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(concepts_->area(), &s.rt)) {
  setWindowTitle(QStringLiteral("Conceptos para PyG y Flujo de Caja"));
  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setColumns({GridColumn::field(QStringLiteral("CONCEPTO"), "CONCEPTO").withWidthChars(40),
                     GridColumn::computed(QStringLiteral("TIPO"), [](RowSource& r) {
                       // TIPO is shown through kindText, not as the raw code.
                       return expr::Value(kindText(rowText(r, "TIPO")));
                     }).withWidthChars(9)});
  grid_->setSource(source_.get());
  grid_->setMinimumSize(470, 340);
  // Activation does not edit in place. The activated signal opens modify instead.
  grid_->setEditOnActivate(false);
  buttons_[0] = button(this, "&Incluir", "Incluir nuevo Concepto");
  buttons_[1] = button(this, "&Modificar", "Modificar Concepto");
  buttons_[2] = button(this, "&Salir", "Salir de Definición de Conceptos");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : buttons_) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, &ConceptsScreen::modify);
  connect(buttons_[0], &QPushButton::clicked, this, &ConceptsScreen::include);
  connect(buttons_[1], &QPushButton::clicked, this, &ConceptsScreen::modify);
  connect(buttons_[2], &QPushButton::clicked, this, &QDialog::accept);
  grid_->goTop();
  grid_->setFocus();
}

// The grid is detached from source_ first, so it never reads the source while the members are
// being destroyed.
ConceptsScreen::~ConceptsScreen() { grid_->setSource(nullptr); }

void ConceptsScreen::redraw(std::uint32_t recno) {
  source_->reload();
  // A recno of 0 means no row to return to. The grid keeps the position it has after the reload.
  if (recno) grid_->goToRow(recno);
  grid_->refresh();
  grid_->setFocus();
}

void ConceptsScreen::include() {
  ConceptForm form(s_, *concepts_, 'N', this);
  const bool saved = form.exec() == QDialog::Accepted;
  // After a save, the grid moves to the table's current record. After a cancel it passes 0.
  redraw(saved ? concepts_->area().recno() : 0);
}

void ConceptsScreen::modify() {
  // At eof there is no current concept, as in an empty table, so nothing is opened.
  if (concepts_->area().eof()) return;
  // recno is taken before the form opens, so the grid can return to that row after it closes.
  const std::uint32_t recno = concepts_->area().recno();
  ConceptForm form(s_, *concepts_, 'M', this);
  form.exec();
  // The grid is redrawn whether or not the form saved.
  redraw(recno);
}

bool ConceptsScreen::run(datastore::Session& s, QWidget* parent) {
  auto concepts = std::make_unique<inventory::OpenedTable>(s, "ORVBALAN", "ORVBLNCX", "Blnc");
  // The screen does not open, and run returns false, if the table cannot be opened or its "Tipo"
  // order cannot be set. The grid lists concepts in that order.
  if (!concepts->isOpen() || !concepts->setOrder("Tipo")) return false;
  ConceptsScreen screen(s, std::move(concepts), parent);
  screen.exec();
  return true;
}

}  // namespace orv::statement
