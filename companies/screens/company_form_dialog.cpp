// The company form.
#include "companies/screens/company_form_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "expr/utf8.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::companies {

using ui::qt::PictureLineEdit;
using ui::qt::toQt;

namespace {

// Used for the code and folder. NoFocus takes them out of the tab order as well as editing.
QLineEdit* readOnly(const std::string& text) {
  auto* e = new QLineEdit(toQt(text));
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

// Pads with spaces up to `width` UTF-8 characters, not bytes: "Peña" at width 6 gives four
// characters plus two spaces. Longer text is left as is.
std::string padded(const std::string& text, int width) {
  std::string out = text;
  const std::size_t len = expr::utf8::length(out);
  if (len < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - len, ' ');
  return out;
}

// Strips trailing spaces only, and an all-blank value becomes "". This undoes the padding that
// build added.
std::string trimmed(const std::string& text) {
  const std::size_t e = text.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : text.substr(0, e + 1);
}

}  // namespace

CompanyFormDialog::CompanyFormDialog(CompanyForm& form, SaveFn save, QWidget* parent)
    : FolderScreen(parent), form_(form), save_(std::move(save)) {
  setWindowTitle(QStringLiteral("Iniciar Empresa"));
  build();
}

void CompanyFormDialog::build() {
  auto* layout = new QFormLayout(addPage(QStringLiteral("Datos Generales")));
  layout->addRow(QString::fromUtf8("Código:"), readOnly(form_.code));
  layout->addRow(QStringLiteral("Carpeta:"), readOnly(form_.folder));
  int n = 0;
  const FormField* fields = companyFormFields(n);
  for (int i = 0; i < n; ++i) {
    auto* edit = new PictureLineEdit;
    edit->setPicture(fields[i].upper ? QStringLiteral("@K!") : QStringLiteral("@K"));
    // The value is padded to the field width so the edit starts at the field's full width.
    edit->setValue(expr::Value(padded(form_.*(fields[i].member), fields[i].width)), fields[i].width);
    const QString label = QString::fromUtf8(fields[i].label);
    // Edits are keyed by label. field(), gather() and the initial focus all look them up by the
    // same text, so labels must be unique.
    fields_[label] = edit;
    layout->addRow(label + ":", edit);
  }
  auto* date = new PictureLineEdit;
  date->setPicture(QStringLiteral("99-99-9999"));
  date->setValue(expr::Value(form_.start));
  fields_[QStringLiteral("Fecha inicial")] = date;
  layout->addRow(QStringLiteral("Fecha inicial:"), date);
  notes_ = new QPlainTextEdit(toQt(form_.notes));
  layout->addRow(QStringLiteral("Observaciones:"), notes_);
  buttonRow()->addStretch();
  accept_ = addButton(QStringLiteral("&Aceptar"), QStringLiteral("Graba datos de la empresa"));
  cancel_ = addButton(QStringLiteral("&Cancelar"), QString::fromUtf8("Cancela inclusión de datos"), true);
  connect(accept_, &QPushButton::clicked, this, &CompanyFormDialog::onAccept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Assumes companyFormFields yields at least one field; the first one gets the initial focus.
  setDefaultFocus(fields_[QString::fromUtf8(fields[0].label)]);
}

PictureLineEdit* CompanyFormDialog::field(const QString& label) const {
  auto it = fields_.find(label);
  return it == fields_.end() ? nullptr : it->second;
}

// Copies the edits back into form_. Non-text values become "", trailing padding is trimmed, and a
// value that is not a date gives an empty Date.
void CompanyFormDialog::gather() {
  int n = 0;
  const FormField* fields = companyFormFields(n);
  for (int i = 0; i < n; ++i) {
    // at() is safe here because build inserted every label the table returns.
    const expr::Value v = fields_.at(QString::fromUtf8(fields[i].label))->value();
    form_.*(fields[i].member) = trimmed(v.isText() ? v.text() : std::string());
  }
  const expr::Value d = fields_.at(QStringLiteral("Fecha inicial"))->value();
  form_.start = d.isDate() ? d.date() : expr::Date();
  form_.notes = ui::qt::fromQt(notes_->toPlainText());
}

// If commitFields fails, nothing is gathered. If save refuses, the dialog stays open with focus on
// the name field when there is one; saved_ turns true only after an accepted save.
void CompanyFormDialog::onAccept() {
  if (!commitFields()) return;
  gather();
  if (!save_(form_)) {
    if (auto* name = field(QString::fromUtf8("Nombre/Razón Social"))) name->setFocus(Qt::OtherFocusReason);
    return;
  }
  saved_ = true;
  accept();
}

}  // namespace orv::companies
