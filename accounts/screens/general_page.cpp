// The form's general data page.
#include "accounts/screens/general_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/logic/counterparty_register.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "shell/screens/field_variable.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::accounts {

using ui::qt::PictureLineEdit;

namespace {

// Reads a field buffer from the session's variables. A missing buffer gives empty text, so its
// edit starts blank.
expr::Value bufferValue(datastore::Session& s, const char* name) {
  const expr::Value* v = s.rt.vars().find(name);
  return v ? *v : expr::Value(std::string());
}

}  // namespace

// Creates the edit for one buffer and records the pair in fields_. That order is the order
// commitAll commits in. `variable` is stored as a raw pointer, so it must outlive the page; string
// literals are used here.
PictureLineEdit* GeneralPage::addField(const char* variable, const QString& picture) {
  auto* edit = new PictureLineEdit(this);
  edit->setPicture(picture);
  expr::Value v = bufferValue(reg_.session(), variable);
  // Memo buffers are turned into plain text before they are handed to the line edit.
  if (v.type() == expr::Type::Memo) v = expr::Value(v.text());
  edit->setValue(v);
  fields_.push_back({variable, edit});
  return edit;
}

GeneralPage::GeneralPage(CounterpartyRegister& reg, char mode, QWidget* parent)
    : QWidget(parent), reg_(reg), mode_(mode) {
  const QString upper = QStringLiteral("@K!");
  code_ = addField("MCODIGO", upper);
  shell::setFieldVariable(code_, QStringLiteral("MCODIGO"));
  // A non-text value is validated as "", and validateCode decides whether that passes.
  code_->setValidation([this](const expr::Value& v) { return reg_.validateCode(v.isText() ? v.text() : ""); });
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Código:"), code_);
  const std::pair<const char*, const char*> rows[] = {
      {"MEMPRESA", "Nombre/Razón Social:"}, {"MNIT", "NIT / CC:"},          {"MREPRESENT", "Representante:"},
      {"MCONTACTO1", "Contacto:"},          {"MDIRECCION", "Dirección:"},   {"MTELEFONOS", "Teléfonos:"},
      {"MFAX", "Fax:"},                     {"MCIUDAD", "Ciudad:"}};
  // All eight fields after the code use the same "@K!" picture as the code.
  for (const auto& [variable, label] : rows) form->addRow(QString::fromUtf8(label), addField(variable, upper));
  form->addRow(QStringLiteral("E-mail:"), addField("MEMAIL", QString()));
  form->addRow(QStringLiteral("Días de crédito:"), addField("MDIAS", QStringLiteral("999")));
  notes_ = new QPlainTextEdit(this);
  const expr::Value notes = bufferValue(reg_.session(), "MTEXTO");
  // Notes are shown without trailing blanks. On commit they are written back whole as a memo into
  // MTEXTO.
  notes_->setPlainText(ui::qt::toQt(notes.isText() ? datastore::trimRight(notes.text()) : std::string()));
  notes_->setMaximumHeight(90);
  form->addRow(QStringLiteral("Notas:"), notes_);
  price_ = addField("MPRECIO", QStringLiteral("@!"));
  price_->setValidation([this](const expr::Value& v) {
    const std::string p = datastore::trimBoth(v.isText() ? v.text() : "");
    // The value is trimmed first. An empty value or one of the four letters passes; anything else
    // warns and keeps focus in the field.
    if (p.empty() || p == "A" || p == "B" || p == "C" || p == "D") return true;
    ui::PARE(reg_.session().ui, "La lista de precios debe ser A, B, C o D.");
    return false;
  });
  // For suppliers the price list is disabled. commitAll then skips its validation but still copies
  // its current value into MPRECIO.
  price_->setEnabled(isClients(reg_.kind()));
  form->addRow(QStringLiteral("Lista de precios:"), price_);

  auto* accept = new QPushButton(QStringLiteral("&Aceptar"), this);
  accept->setToolTip(QStringLiteral("Graba datos del Tercero"));
  // Neither button is auto-default, so Enter in a field does not save or cancel the page.
  accept->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel->setToolTip(QStringLiteral("Cancela inclusión datos"));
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
    // saved is emitted only after a successful save, and the form closes as accepted on that
    // signal.
    if (save()) emit saved();
  });
  connect(cancel, &QPushButton::clicked, this, &GeneralPage::cancelled);
  setFocusProxy(code_);
}

PictureLineEdit* GeneralPage::field(const char* variable) const {
  // Names are matched by their text, not by pointer, so any spelling of the buffer name finds the
  // field.
  for (const Bound& b : fields_)
    if (std::string_view(b.variable) == variable) return b.edit;
  return nullptr;
}

bool GeneralPage::commitAll() {
  auto& vars = reg_.session().rt.vars();
  for (const Bound& b : fields_) {
    // The loop stops at the first enabled field whose commit fails and puts focus there. Buffers
    // of the fields before it have already been written.
    if (b.edit->isEnabled() && !b.edit->commit()) {
      b.edit->setFocus();
      return false;
    }
    vars.set(b.variable, b.edit->value());
  }
  // Notes have no field entry, so they are stored after the loop. They are reached only when every
  // field committed.
  vars.set("MTEXTO", expr::Value::memo(ui::qt::fromQt(notes_->toPlainText())));
  return true;
}

bool GeneralPage::save() {
  if (!commitAll()) return false;
  // If the register refuses to save, focus returns to the code field and the dialog stays open.
  if (!reg_.save(mode_)) {
    code_->setFocus();
    return false;
  }
  return true;
}

}  // namespace orv::accounts
