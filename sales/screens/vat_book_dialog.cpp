// IMPREIVA: the VAT book dialog.
#include "sales/screens/vat_book_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "sales/logic/vat_book.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::sales {

using expr::Value;
using ui::qt::PictureLineEdit;

VatBookDialog::VatBookDialog(datastore::Session& s, const std::string& book, QWidget* parent)
    : QDialog(parent), s_(s), book_(vatBookCode(book).empty() ? "VTS" : vatBookCode(book)) {
  const bool sales = book_ == "VTS";
  setWindowTitle(ui::qt::toQt(vatBookTitle(book_)));
  // The last values of this session, else the current month.
  VatBookParams p = defaultVatBookParams(expr::Date::today());
  // Earlier values are taken only when AVARIMPPYG is an array of at least 10 elements; otherwise
  // the defaults for today stand.
  if (const Value* v = s_.rt.vars().find("AVARIMPPYG"); v && v->isArray() && v->array() && v->array()->size() >= 10)
    p = vatBookParamsOf(*v, expr::Date::today());
  auto* orderBox = new QGroupBox(QStringLiteral("Orden"), this);
  auto* ol = new QVBoxLayout(orderBox);
  const char* orders[3] = {"por &Fecha", "por &Número", sales ? "por C&liente" : "por P&roveedor"};
  for (int i = 0; i < 3; ++i) {
    order_[i] = new QRadioButton(QString::fromUtf8(orders[i]), orderBox);
    ol->addWidget(order_[i]);
  }
  // Clamping keeps a stored order outside 1..3 from indexing past order_: 0 checks the first
  // button, 7 the third.
  order_[std::clamp(p.order, 1, 3) - 1]->setChecked(true);
  auto* pagesBox = new QGroupBox(QStringLiteral("Folios"), this);
  auto* pl = new QHBoxLayout(pagesBox);
  numbering_[0] = new QRadioButton(QStringLiteral("&Continuos"), pagesBox);
  numbering_[1] = new QRadioButton(QStringLiteral("&Desde el folio"), pagesBox);
  page_ = new PictureLineEdit(pagesBox);
  page_->setPicture(QStringLiteral("@K 9,999"));
  page_->setValue(Value(p.firstPage), 5, 0);
  pl->addWidget(numbering_[0]);
  pl->addWidget(numbering_[1]);
  pl->addWidget(page_);
  // Only numbering 2 means "from the page typed"; any other value picks continuous pages and
  // disables the page field.
  numbering_[p.numbering == 2 ? 1 : 0]->setChecked(true);
  page_->setEnabled(p.numbering == 2);
  connect(numbering_[1], &QRadioButton::toggled, this, [this](bool on) {
    page_->setEnabled(on);
    // Leaving "Desde el folio" resets the page to 1 (width 5, no decimals), so a stale page is not
    // shown.
    if (!on) page_->setValue(Value(expr::Number::fromInt(1)), 5, 0);
  });
  auto* grid = new QGridLayout;
  const char* pictures[6] = {"@K 99-99-9999", "@K 99-99-9999", "@K!", "@K!", "@K!", "@K!"};
  for (int i = 0; i < 6; ++i) {
    fields_[i] = new PictureLineEdit(this);
    fields_[i]->setPicture(QString::fromUtf8(pictures[i]));
  }
  fields_[0]->setValue(Value(p.first));
  fields_[1]->setValue(Value(p.last));
  // Number and code bounds are padded to 8 to fill the field; params() trims them again.
  fields_[2]->setValue(Value(datastore::padRight(p.firstNumber, 8)), 8);
  fields_[3]->setValue(Value(datastore::padRight(p.lastNumber, 8)), 8);
  fields_[4]->setValue(Value(datastore::padRight(p.firstParty, 8)), 8);
  fields_[5]->setValue(Value(datastore::padRight(p.lastParty, 8)), 8);
  const char* captions[3] = {"Fechas:", "Números:", sales ? "Cliente:" : "Proveedor:"};
  // Row r holds the lower bound fields_[2r] and the upper bound fields_[2r+1], with "a" between
  // them.
  for (int r = 0; r < 3; ++r) {
    grid->addWidget(new QLabel(QString::fromUtf8(captions[r]), this), r, 0);
    grid->addWidget(fields_[r * 2], r, 1);
    grid->addWidget(new QLabel(QStringLiteral("a"), this), r, 2);
    grid->addWidget(fields_[r * 2 + 1], r, 3);
  }
  auto* print = new QPushButton(QStringLiteral("&Imprimir"), this);
  print->setDefault(true);
  auto* quit = new QPushButton(QStringLiteral("&Salir"), this);
  // Salir is not auto-default, so Enter goes to the default Imprimir button.
  quit->setAutoDefault(false);
  PictureLineEdit::skipValidationOn(quit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(quit);
  auto* top = new QHBoxLayout;
  top->addWidget(orderBox);
  top->addWidget(pagesBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, [this] { this->print(); });
  connect(quit, &QPushButton::clicked, this, [this] {
    // The values are stored before closing, so the next dialog in this session starts from them.
    leave();
    reject();
  });
}

VatBookParams VatBookDialog::params() const {
  // Starts from today's defaults and overwrites each value; the page counts only with numbering 2
  // and a numeric value, else it is 1. A non-date field gives an empty date, and a non-text field
  // gives an empty text.
  VatBookParams p = defaultVatBookParams(expr::Date::today());
  for (int i = 0; i < 3; ++i)
    if (order_[i]->isChecked()) p.order = i + 1;
  p.numbering = numbering_[1]->isChecked() ? 2 : 1;
  const Value page = page_->value();
  p.firstPage = p.numbering == 2 && page.isNumber() ? page.number() : expr::Number::fromInt(1);
  auto date = [](const PictureLineEdit* f) {
    const Value v = f->value();
    return v.isDate() ? v.date() : expr::Date();
  };
  auto text = [](const PictureLineEdit* f) {
    const Value v = f->value();
    return v.isText() ? datastore::trimBoth(v.text()) : std::string();
  };
  p.first = date(fields_[0]);
  p.last = date(fields_[1]);
  p.firstNumber = text(fields_[2]);
  p.lastNumber = text(fields_[3]);
  p.firstParty = text(fields_[4]);
  p.lastParty = text(fields_[5]);
  return p;
}

bool VatBookDialog::print() {
  // Every field must commit; the first failure stops printing, and the dialog stays open either
  // way.
  for (PictureLineEdit* f : fields_)
    if (!f->commit()) return false;
  return printVatBook(s_, book_, params());
}

void VatBookDialog::leave() {
  VatBookParams p = params();
  p.left = true;
  auto& vars = s_.rt.vars();
  // The variable is declared public when missing, so the list set here is there for the next
  // dialog.
  if (!vars.exists("AVARIMPPYG")) vars.declarePublic("AVARIMPPYG");
  vars.set("AVARIMPPYG", vatBookList(p));
}

void VatBookDialog::run(datastore::Session& s, const std::string& book, QWidget* parent) {
  VatBookDialog dialog(s, book, parent);
  // Any ending other than Accepted stores the values, so Escape or closing the window keeps them
  // as well.
  if (dialog.exec() != QDialog::Accepted) dialog.leave();
}

}  // namespace orv::sales
