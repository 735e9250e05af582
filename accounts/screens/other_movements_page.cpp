// The other movements page.
#include "accounts/screens/other_movements_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>
#include <optional>

#include "accounts/logic/account_form.h"
#include "datastore/logic/session.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::accounts {

using expr::Value;
using ui::qt::PictureLineEdit;

namespace {

// Starts the edit with `width` blanks and gives that width to setValue, so the field holds
// fixed-width text: 8 for the number, 10 for the applies-to code, 70 for the detail.
PictureLineEdit* textField(QWidget* parent, const QString& picture, int width) {
  auto* f = new PictureLineEdit(parent);
  f->setPicture(picture);
  f->setValue(Value(std::string(static_cast<std::size_t>(width), ' ')), width);
  return f;
}

// Date fields start on today.
PictureLineEdit* dateField(QWidget* parent) {
  auto* f = new PictureLineEdit(parent);
  f->setPicture(QStringLiteral("99-99-9999"));
  f->setValue(Value(expr::Date::today()));
  return f;
}

// The committed text of a field; nullopt when the field refused what was typed.
std::optional<std::string> typed(PictureLineEdit* f) {
  if (!f->commit()) {
    f->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  const Value v = f->value();
  // Dates are passed on as dtoc text, and an empty date gives "". Any value that is neither a date
  // nor text also gives "".
  if (v.isDate()) return v.date().isEmpty() ? std::string() : v.date().dtoc();
  return v.isText() ? v.text() : std::string();
}

}  // namespace

OtherMovementsPage::OtherMovementsPage(datastore::Session& s, AccountForm& form, QWidget* parent)
    : QWidget(parent), s_(s), form_(form) {
  kinds_ = new QButtonGroup(this);
  auto* kindRow = new QHBoxLayout;
  // Only the extra invoice's label depends on the kind: "FC" for clients and "CC" for suppliers.
  const QString invoice = isClients(form.kind()) ? QStringLiteral("Factura adicional (FC)")
                                                 : QStringLiteral("Factura adicional (CC)");
  const QString labels[] = {QStringLiteral("Nota Débito (ND)"), QStringLiteral("Nota Crédito (NC)"), invoice};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(labels[i], this);
    // Button ids 1 to 3 are cast straight to OtherKind in post(), so the order of the labels must
    // follow that enumeration.
    kinds_->addButton(b, i + 1);
    kindRow->addWidget(b);
  }
  number_ = textField(this, QStringLiteral("@!"), 8);
  choice_ = new QComboBox(this);
  appliesTo_ = textField(this, QStringLiteral("@!"), 10);
  emision_ = dateField(this);
  vence_ = dateField(this);
  detail_ = textField(this, QString(), 70);
  value_ = new PictureLineEdit(this);
  value_->setPicture(QStringLiteral("9,999,999,999.99"));

  auto* form_layout = new QFormLayout;
  form_layout->addRow(QStringLiteral("Tipo:"), kindRow);
  form_layout->addRow(QStringLiteral("Doc. Número:"), number_);
  form_layout->addRow(QStringLiteral("Aplicable a:"), choice_);
  form_layout->addRow(QStringLiteral("Código aplicable:"), appliesTo_);
  form_layout->addRow(QStringLiteral("Fecha emisión:"), emision_);
  form_layout->addRow(QStringLiteral("Fecha Vencim.:"), vence_);
  form_layout->addRow(QStringLiteral("Detalle:"), detail_);
  form_layout->addRow(QStringLiteral("Valor:"), value_);

  auto* accept = new QPushButton(QStringLiteral("&Aceptar"), this);
  accept->setToolTip(QStringLiteral("Graba Otros Movimientos"));
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel->setToolTip(QStringLiteral("Cancela inclusión datos"));
  PictureLineEdit::skipValidationOn(cancel);
  for (QPushButton* b : {accept, cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form_layout);
  layout->addStretch();
  layout->addLayout(buttons);

  // Picking a choice copies that document key into the applies-to field.
  connect(choice_, &QComboBox::activated, this, &OtherMovementsPage::chosen);
  connect(number_, &PictureLineEdit::committed, this, [this] {
    // When there are no open documents, committing the number copies it into applies-to, so the
    // movement applies to its own number unless the user types another one.
    if (choice_->count() == 0) chosen(-1);
  });
  connect(accept, &QPushButton::clicked, this, &OtherMovementsPage::post);
  connect(cancel, &QPushButton::clicked, this, &OtherMovementsPage::closeRequested);
  // clearFields ends in refreshChoices, which reads form_.appliesToChoices(). The account form
  // must therefore be usable while the page is being built.
  clearFields();
}

void OtherMovementsPage::refreshChoices() {
  choice_->clear();
  for (const std::string& key : form_.appliesToChoices()) choice_->addItem(ui::qt::toQt(key));
  // After a reload the first choice is copied into applies-to. With an empty list, chosen falls
  // through and copies the number instead.
  chosen(0);
}

void OtherMovementsPage::chosen(int index) {
  // A valid index copies that choice's text. Index -1, or any index past the list, copies the
  // current document number instead, padded to 10 characters.
  if (index >= 0 && index < choice_->count())
    appliesTo_->setValue(Value(ui::qt::fromQt(choice_->itemText(index))), 10);
  else
    appliesTo_->setValue(number_->value(), 10);
}

void OtherMovementsPage::clearFields() {
  // The reset selects the debit note, blanks the number and detail, sets both dates to today, and
  // sets the value to 0.00 with 13 places and 2 decimals.
  kinds_->button(1)->setChecked(true);
  number_->setValue(Value(std::string(8, ' ')), 8);
  emision_->setValue(Value(expr::Date::today()));
  vence_->setValue(Value(expr::Date::today()));
  detail_->setValue(Value(std::string(70, ' ')), 70);
  value_->setValue(Value(expr::Number::fromScaled(0, 2)), 13, 2);
  refreshChoices();
}

bool OtherMovementsPage::post() {
  OtherMovement m;
  // checkedId is one of the ids 1 to 3 given above, since clearFields always checks a button.
  m.kind = static_cast<OtherKind>(kinds_->checkedId());
  std::string* texts[] = {&m.noteNumber, &m.appliesTo, &m.emision, &m.vence, &m.detail};
  PictureLineEdit* fields[] = {number_, appliesTo_, emision_, vence_, detail_};
  // Fields are committed in this order: number, applies-to, emission, due date, detail. The first
  // one that refuses stops the post and keeps focus.
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    std::optional<std::string> t = typed(fields[i]);
    if (!t) return false;
    *texts[i] = std::move(*t);
  }
  if (!value_->commit()) {
    value_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  const Value v = value_->value();
  // A value that is not a number is posted as a default Number.
  m.value = v.isNumber() ? v.number() : expr::Number();
  // When the posting is refused, the fields keep what was typed so the user can correct it.
  if (!form_.postOther(m)) return false;
  clearFields();
  // Success clears the page and then signals the form, which refreshes the statement, the receipts
  // and these choices.
  emit accountChanged();
  return true;
}

}  // namespace orv::accounts
