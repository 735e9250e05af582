// FICHCAJVEN and FICHEMISPG: the cashier and payment issuer browses and forms.
#include "sales/screens/cashier_screens.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "sales/logic/cashier_registers.h"
#include "sales/logic/pos_functions.h"
#include "sales/screens/pos_screen.h"
#include "tables/work_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::sales {

using expr::Value;
using ui::qt::GridColumn;
using ui::qt::PictureLineEdit;

namespace {

int widthOf(tables::WorkArea& a, const char* name, int fallback) {
  // Reads the width from the table's structure. The given fallback is used only when no field has
  // that name.
  for (const tables::FieldDescriptor& d : a.structure())
    if (d.name == name) return d.width;
  return fallback;
}

PictureLineEdit* upperField(QWidget* parent, datastore::Session& s, const char* var, int width) {
  // The field starts from the memory variable when it is text or memo, otherwise blank, and is
  // named after that variable.
  auto* f = new PictureLineEdit(parent);
  f->setPicture(QStringLiteral("@K!"));
  const Value* v = s.rt.vars().find(var);
  std::string text = v && (v->isText() || v->type() == expr::Type::Memo) ? v->text() : std::string();
  f->setValue(Value(text), width);
  f->setObjectName(QString::fromLatin1(var));
  return f;
}

std::string fieldText(PictureLineEdit* f) {
  // A non-text value yields "".
  const Value v = f->value();
  return v.isText() ? v.text() : std::string();
}

// A register's browse: the grid over its area with `columns`, the four
// buttons ("&Nuevo", "&Modificar", "&Borrar", "&Salir"); activating a row
// modifies it. The grid gets the focus.
ui::qt::BrowseGrid* buildBrowse(ui::qt::Screen& screen, std::unique_ptr<ui::qt::WorkAreaSource>& source,
                                tables::WorkArea& area, expr::Runtime& rt, std::vector<GridColumn> columns,
                                const std::function<void(char)>& form, const std::function<void()>& remove) {
  // The source is kept in the caller's pointer so it lives as long as the grid uses it; release()
  // detaches the grid before resetting it.
  source = std::make_unique<ui::qt::WorkAreaSource>(area, &rt);
  auto* grid = new ui::qt::BrowseGrid(&screen);
  grid->setSource(source.get());
  grid->setColumns(std::move(columns));
  auto* layout = new QVBoxLayout(&screen);
  layout->addWidget(grid, 1);
  // 'N' asks the form callback for a new record, and 'M' for a change to the current one.
  QObject::connect(screen.addButton(QStringLiteral("&Nuevo")), &QPushButton::clicked, &screen, [form] { form('N'); });
  QObject::connect(screen.addButton(QStringLiteral("&Modificar")), &QPushButton::clicked, &screen,
                   [form] { form('M'); });
  QObject::connect(screen.addButton(QStringLiteral("&Borrar")), &QPushButton::clicked, &screen, remove);
  QObject::connect(screen.addButton(QStringLiteral("&Salir"), {}, true), &QPushButton::clicked, &screen,
                   [&screen] { screen.done(0); });
  layout->addLayout(screen.buttonRow());
  // Activating a row acts like "&Modificar".
  QObject::connect(grid, &ui::qt::BrowseGrid::activated, &screen, [form] { form('M'); });
  screen.setDefaultFocus(grid);
  return grid;
}

// A register's form: its fields, then "&Grabar" and "&Cancelar"; "&Grabar"
// closes it when `save` answers true. Modal; true when saved.
bool runForm(QDialog& form, QFormLayout* fields, const std::function<bool()>& save) {
  auto* saveButton = new QPushButton(QStringLiteral("&Grabar"), &form);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), &form);
  PictureLineEdit::skipValidationOn(cancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveButton);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&form);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  bool saved = false;
  QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
  // A false from `save` keeps the dialog open for correction. `saved` is captured by reference,
  // which holds because exec() is modal and returns before this function does.
  QObject::connect(saveButton, &QPushButton::clicked, &form, [&] {
    if (!save()) return;
    saved = true;
    form.accept();
  });
  form.exec();
  return saved;
}

}  // namespace

// --- cashiers ----------------------------------------------------------------------

CashierListScreen::CashierListScreen(datastore::Session& s, QWidget* parent) : Screen(parent), s_(s) {
  setWindowTitle(QStringLiteral("Personal de Caja"));
}

CashierListScreen::~CashierListScreen() { release(); }

void CashierListScreen::run(datastore::Session& s, QWidget* parent) {
  CashierListScreen screen(s, parent);
  screen.Screen::run();
}

bool CashierListScreen::load() {
  // If the register cannot be opened, load fails and no browse is built.
  reg_ = CashierRegister::open(s_);
  if (!reg_) return false;
  grid_ = buildBrowse(
      *this, source_, reg_->area(), s_.rt,
      {GridColumn::field(QStringLiteral("CODIGO"), "CODIGO"),
       GridColumn::field(QStringLiteral("NOMBRE"), "EMPRESA").withWidthChars(36)},
      [this](char mode) { DATOSVENDD(mode); }, [this] { BORRAVEND(); });
  resize(520, 420);
  return true;
}

void CashierListScreen::release() {
  // The grid is detached before the source it reads is destroyed.
  if (grid_) grid_->setSource(nullptr);
  source_.reset();
  reg_.reset();
}

bool CashierListScreen::DATOSVENDD(char mode) {
  // The form opens only when the register's DATOSVENDD accepts the mode.
  if (!reg_->DATOSVENDD(mode)) return false;
  tables::WorkArea& a = reg_->area();
  QDialog form(this);
  form.setWindowTitle(ui::qt::toQt(reg_->title(mode)));
  auto* fl = new QFormLayout;
  struct Field {
    const char* var;
    const char* field;
    const char* caption;
    int width;
  };
  // Each width is a fallback, used when the table lacks that field.
  const Field fields[] = {{"MCODIGO", "CODIGO", "Código:", 8},        {"MEMPRESA", "EMPRESA", "Nombre:", 40},
                          {"MNIT", "NIT", "NIT / CC:", 15},           {"MDIRECCION", "DIRECCION", "Dirección:", 30},
                          {"MTELEFONOS", "TELEFONOS", "Teléfonos:", 17}, {"MCIUDAD", "CIUDAD", "Ciudad:", 20}};
  std::vector<std::pair<const char*, PictureLineEdit*>> edits;
  for (const Field& f : fields) {
    auto* e = upperField(&form, s_, f.var, widthOf(a, f.field, f.width));
    fl->addRow(QString::fromUtf8(f.caption), e);
    edits.emplace_back(f.var, e);
  }
  auto* text = new QPlainTextEdit(&form);
  text->setTabChangesFocus(true);
  const Value* t = s_.rt.vars().find("MTEXTO");
  text->setPlainText(t && (t->isText() || t->type() == expr::Type::Memo) ? ui::qt::toQt(t->text()) : QString());
  fl->addRow(QStringLiteral("Texto:"), text);
  PictureLineEdit* code = edits[0].second;
  // Validating the code first stores it in MCODIGO, then asks the register through codeLeft().
  code->setValidation([this](const Value& v) {
    s_.rt.vars().set("MCODIGO", v);
    return reg_->codeLeft();
  });
  const bool saved = runForm(form, fl, [&] {
    // Every field commits before any variable is written, so a failed field leaves the memory
    // variables untouched.
    for (auto& [var, e] : edits)
      if (!e->commit()) return false;
    for (auto& [var, e] : edits) s_.rt.vars().set(var, Value(fieldText(e)));
    s_.rt.vars().set("MTEXTO", Value::memo(ui::qt::fromQt(text->toPlainText())));
    // MTEXTO is stored as memo. The register's GRABAVEND decides whether the save succeeds.
    return reg_->GRABAVEND(mode);
  });
  // The grid is refreshed even when the form was cancelled.
  grid_->refresh();
  return saved;
}

void CashierListScreen::BORRAVEND() {
  if (reg_->BORRAVEND()) grid_->refresh();
}

// --- payment issuers ------------------------------------------------------------------

IssuerListScreen::IssuerListScreen(datastore::Session& s, QWidget* parent) : Screen(parent), s_(s) {
  setWindowTitle(QStringLiteral("Emisores de Pago"));
}

IssuerListScreen::~IssuerListScreen() { release(); }

void IssuerListScreen::run(datastore::Session& s, QWidget* parent) {
  IssuerListScreen screen(s, parent);
  screen.Screen::run();
}

bool IssuerListScreen::load() {
  reg_ = IssuerRegister::open(s_);
  if (!reg_) return false;
  grid_ = buildBrowse(
      *this, source_, reg_->area(), s_.rt,
      {GridColumn::field(QStringLiteral("TIPO"), "TIPO"),
       GridColumn::field(QStringLiteral("EMISOR"), "EMISOR").withWidthChars(32)},
      [this](char mode) { DATOSEMISPG(mode); }, [this] { BORRAEMISPG(); });
  resize(460, 400);
  return true;
}

void IssuerListScreen::release() {
  if (grid_) grid_->setSource(nullptr);
  source_.reset();
  reg_.reset();
}

bool IssuerListScreen::DATOSEMISPG(char mode) {
  if (!reg_->DATOSEMISPG(mode)) return false;
  QDialog form(this);
  form.setWindowTitle(ui::qt::toQt(reg_->title(mode)));
  auto* bank = new QRadioButton(QStringLiteral("&Banco (cheques)"), &form);
  auto* card = new QRadioButton(QString::fromUtf8("&Tarjeta de crédito"), &form);
  const Value* kind = s_.rt.vars().find("NTIPOEMIS");
  (kind && kind->isNumber() && kind->number().toInt() == 2 ? card : bank)->setChecked(true);
  auto* name = upperField(&form, s_, "MEMISOR", widthOf(reg_->area(), "EMISOR", 30));
  auto* fl = new QFormLayout;
  fl->addRow(QStringLiteral("Tipo:"), bank);
  fl->addRow(QString(), card);
  fl->addRow(QStringLiteral("Emisor:"), name);
  const bool saved = runForm(form, fl, [&] {
    if (!name->commit()) return false;
    s_.rt.vars().set("MEMISOR", Value(fieldText(name)));
    // The issuer type is passed as 2 for a card and 1 for a bank, matching how NTIPOEMIS is read.
    return reg_->GRABAEMISPG(mode, card->isChecked() ? 2 : 1);
  });
  grid_->refresh();
  return saved;
}

void IssuerListScreen::BORRAEMISPG() {
  if (reg_->BORRAEMISPG()) grid_->refresh();
}

// --- registration ------------------------------------------------------------------------

void registerPosScreens(datastore::Session& s) {
  // The point of sale and register routines are registered before the three screen routines.
  registerPosFunctions(s);
  registerCashierFunctions(s);
  datastore::Session* ss = &s;
  auto& f = s.rt.functions();
  // Each routine runs its screen modally over the active window and returns an empty value.
  f.add("VENTASPOS", [ss](expr::Runtime&, std::vector<Value>&) {
    PosScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("FICHCAJVEN", [ss](expr::Runtime&, std::vector<Value>&) {
    CashierListScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
  f.add("FICHEMISPG", [ss](expr::Runtime&, std::vector<Value>&) {
    IssuerListScreen::run(*ss, QApplication::activeWindow());
    return Value();
  });
}

}  // namespace orv::sales
