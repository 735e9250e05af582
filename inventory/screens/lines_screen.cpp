// BROWSELINEAS and DATOSLINEAS.
#include "inventory/screens/lines_screen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "inventory/logic/line_register.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::inventory {

using ui::qt::GridColumn;
using ui::qt::PictureLineEdit;

namespace {

expr::Value buffer(datastore::Session& s, const char* name) {
  const expr::Value* v = s.rt.vars().find(name);
  return v ? *v : expr::Value(std::string());
}

}  // namespace

LineForm::LineForm(LineRegister& reg, char mode, QWidget* parent) : QDialog(parent), reg_(reg), mode_(mode) {
  setWindowTitle(QStringLiteral("Líneas de Productos"));
  reg.prepare(mode);
  datastore::Session& s = reg.session();
  key_ = new PictureLineEdit(this);
  key_->setPicture(QStringLiteral("999"));
  key_->setValue(buffer(s, "MORDL"), 3);
  key_->setValidation([this](const expr::Value& v) { return reg_.validateKey(v.isText() ? v.text() : ""); });
  name_ = new PictureLineEdit(this);
  name_->setPicture(QStringLiteral("@K!"));
  name_->setValue(buffer(s, "MDESCRIP"), 40);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Clave:"), key_);
  form->addRow(QStringLiteral("Descripción:"), name_);
  auto* accept = new QPushButton(QStringLiteral("&Aceptar"), this);
  accept->setToolTip(QStringLiteral("Graba datos digitados"));
  accept->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel->setAutoDefault(false);
  PictureLineEdit::skipValidationOn(cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(accept, &QPushButton::clicked, this, [this] {
    if (save()) QDialog::accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  key_->setFocus();
}

bool LineForm::save() {
  for (PictureLineEdit* e : {key_, name_})
    if (!e->commit()) {
      e->setFocus();
      return false;
    }
  auto& vars = reg_.session().rt.vars();
  vars.set("MORDL", key_->value());
  vars.set("MDESCRIP", name_->value());
  return reg_.save(mode_);
}

bool LineForm::run(LineRegister& reg, char mode, QWidget* parent) {
  LineForm form(reg, mode, parent);
  return form.exec() == QDialog::Accepted;
}

LinesScreen::LinesScreen(std::unique_ptr<LineRegister> reg, QWidget* parent)
    : QDialog(parent),
      reg_(std::move(reg)),
      source_(std::make_unique<ui::qt::WorkAreaSource>(reg_->lines(), &reg_->session().rt)) {
  setWindowTitle(QStringLiteral("Líneas de Productos"));
  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setColumns({GridColumn::field(QStringLiteral("CLVE"), "ORDL"),
                     GridColumn::field(QStringLiteral("DESCRIPCION"), "DESCRIP").withWidthChars(40)});
  grid_->setSource(source_.get());
  grid_->setMinimumSize(440, 300);
  const char* captions[] = {"&Nuevo", "&Modificar", "&Borrar", "&Salir"};
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buttons_[i]->setAutoDefault(false);
  }
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : buttons_) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  connect(grid_, &ui::qt::BrowseGrid::activated, this, &LinesScreen::modifyLine);
  connect(buttons_[0], &QPushButton::clicked, this, &LinesScreen::newLine);
  connect(buttons_[1], &QPushButton::clicked, this, &LinesScreen::modifyLine);
  connect(buttons_[2], &QPushButton::clicked, this, &LinesScreen::deleteLine);
  connect(buttons_[3], &QPushButton::clicked, this, &QDialog::accept);
  grid_->goTop();
  grid_->setFocus();
}

LinesScreen::~LinesScreen() { grid_->setSource(nullptr); }

void LinesScreen::afterChange() {
  source_->reload();
  grid_->refresh();
  grid_->setFocus();
}

void LinesScreen::newLine() {
  reg_->lines().setOrder("OrdLinea");
  LineForm::run(*reg_, 'N', this);
  afterChange();
}

void LinesScreen::modifyLine() {
  if (reg_->lines().eof()) return;
  LineForm::run(*reg_, 'M', this);
  afterChange();
}

void LinesScreen::deleteLine() {
  if (reg_->lines().eof()) return;
  reg_->remove();
  afterChange();
}

void LinesScreen::run(datastore::Session& s, QWidget* parent) {
  auto reg = LineRegister::open(s);
  if (!reg) return;
  LinesScreen screen(std::move(reg), parent);
  screen.exec();
}

}  // namespace orv::inventory
