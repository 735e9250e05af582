// VENTAS001: the sales invoice screen.
#include "sales/screens/sales_invoice_screen.h"

#include "datastore/logic/session.h"
#include "inventory/screens/line_area.h"
#include "numbering/logic/document_sequences.h"
#include "sales/logic/sales_functions.h"
#include "sales/logic/sales_invoice.h"
#include "sales/screens/finish_dialog.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::sales {

using expr::Value;

namespace {

// A function-local static holds the one open screen; returning a reference lets load and release
// set and clear the same slot that current() reads.
SalesInvoiceScreen*& openScreen() {
  static SalesInvoiceScreen* screen = nullptr;
  return screen;
}

}  // namespace

SalesInvoiceScreen* SalesInvoiceScreen::current() { return openScreen(); }

SalesInvoiceScreen::SalesInvoiceScreen(datastore::Session& s, QWidget* parent) : SalesInvoiceForm(s, parent) {
  setWindowTitle(QStringLiteral("Factura de Venta"));
}

SalesInvoiceScreen::~SalesInvoiceScreen() {
  // Releases only while an invoice is still held, so a screen destroyed without release still
  // clears the session's invoice and the open-screen slot.
  if (invoice_) release();
}

void SalesInvoiceScreen::run(datastore::Session& s, QWidget* parent) {
  // The screen lives on the stack for the modal run; when run returns, the destructor releases
  // whatever load opened.
  SalesInvoiceScreen screen(s, parent);
  screen.Screen::run();
}

bool SalesInvoiceScreen::load() {
  // If the invoice cannot be opened, load fails before anything is registered or built.
  invoice_ = SalesInvoice::open(s_, true);
  if (!invoice_) return false;
  setScreenInvoice(s_, invoice_.get());
  openScreen() = this;
  build(QStringLiteral("@!"));
  // The typed number goes to MNUMERO for CHECKNUMFAC; on rejection the field is refilled from
  // MNUMERO at width 8, because CHECKNUMFAC may have replaced it, and false keeps the value from
  // being accepted.
  number_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MNUMERO", v);
    if (invoice_->CHECKNUMFAC()) return true;
    number_->setValue(s_.rt.vars().get("MNUMERO"), 8);
    return false;
  });
  showHeader();
  showLine();
  showTotals();
  setDefaultFocus(date_);
  return true;
}

void SalesInvoiceScreen::release() {
  if (!invoice_) return;
  // The line area is detached before the session's invoice is cleared and the invoice destroyed.
  // The static slot is cleared only if it still names this screen.
  if (lines_) lines_->detach();
  setScreenInvoice(s_, nullptr);
  if (openScreen() == this) openScreen() = nullptr;
  invoice_.reset();
}

void SalesInvoiceScreen::reject() {
  if (!invoice_) {
    SalesInvoiceForm::reject();
    return;
  }
  // The Escape flag is read and cleared at once, so it counts for this close request only.
  const bool escape = escapePressed_;
  escapePressed_ = false;
  switch (lines_->closeRequest(escape)) {
    case inventory::CloseDecision::Stay:
      return;
    case inventory::CloseDecision::Close:
      SalesInvoiceForm::reject();
      return;
    case inventory::CloseDecision::Finish:
      if (FINVENTA()) SalesInvoiceForm::reject();
      return;
  }
}

bool SalesInvoiceScreen::FINVENTA() {
  // Printing is offered when the buffer holds at least one line or the invoice is annulled.
  const bool canPrint = invoice_->buffer().count() > 0 || invoice_->annulled();
  return finishWith(FinishDialog::ask(canPrint, this));
}

bool SalesInvoiceScreen::finishWith(FinishChoice choice) {
  switch (choice) {
    case FinishChoice::None:
    case FinishChoice::Resume:
      return false;
    case FinishChoice::Abandon:
      return true;
    case FinishChoice::PostAndPrint:
    case FinishChoice::Post:
      break;
  }
  const bool print = choice == FinishChoice::PostAndPrint;
  // When printing, MNUMERO gets the invoice sequence's next number before GRABAVTA posts.
  if (print) s_.rt.vars().set("MNUMERO", Value(numbering::INICIDOC(s_, kInvoiceSequence)));
  lines_->detach();
  const PostOutcome r = invoice_->GRABAVTA(print);
  // Only a posted invoice starts afresh; if the buffer did not reopen, the screen closes,
  // otherwise it stays for the next invoice.
  if (r.posted) invoice_->INICIVTA();
  if (!invoice_->buffer().isOpen()) return true;  // the buffer could not be made afresh (told): nothing more to enter
  afterPosting();
  return false;
}

void SalesInvoiceScreen::afterPosting() {
  lines_->reattach();
  showHeader();
  showLine();
  showTotals();
  // Focus returns to the date, the first field of the next invoice.
  date_->setFocus(Qt::OtherFocusReason);
}

}  // namespace orv::sales
