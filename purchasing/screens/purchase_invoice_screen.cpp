// COMPRAS001: the purchase invoice screen.
#include "purchasing/screens/purchase_invoice_screen.h"

#include "datastore/logic/session.h"
#include "inventory/screens/finish_choice_dialog.h"
#include "inventory/screens/line_area.h"
#include "purchasing/logic/purchase_functions.h"
#include "purchasing/logic/purchase_invoice.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::purchasing {

using expr::Value;

namespace {

PurchaseInvoiceScreen*& openScreen() {
  static PurchaseInvoiceScreen* screen = nullptr;
  return screen;
}

}  // namespace

PurchaseInvoiceScreen* PurchaseInvoiceScreen::current() { return openScreen(); }

PurchaseInvoiceScreen::PurchaseInvoiceScreen(datastore::Session& s, QWidget* parent) : PurchaseInvoiceForm(s, parent) {
  setWindowTitle(QStringLiteral("Registro de Compras"));
}

PurchaseInvoiceScreen::~PurchaseInvoiceScreen() {
  if (invoice_) release();
}

void PurchaseInvoiceScreen::run(datastore::Session& s, QWidget* parent) {
  PurchaseInvoiceScreen screen(s, parent);
  screen.Screen::run();
}

bool PurchaseInvoiceScreen::load() {
  invoice_ = PurchaseInvoice::open(s_, true);
  if (!invoice_) return false;
  setScreenPurchase(s_, invoice_.get());
  openScreen() = this;
  build(QStringLiteral("@!"));
  showHeader();
  showLine();
  showTotals();
  setDefaultFocus(number_);
  return true;
}

void PurchaseInvoiceScreen::release() {
  if (!invoice_) return;
  if (lines_) lines_->detach();
  setScreenPurchase(s_, nullptr);
  if (openScreen() == this) openScreen() = nullptr;
  invoice_.reset();
}

void PurchaseInvoiceScreen::reject() {
  if (!invoice_) {
    PurchaseInvoiceForm::reject();
    return;
  }
  const bool escape = escapePressed_;
  escapePressed_ = false;
  switch (lines_->closeRequest(escape)) {
    case inventory::CloseDecision::Stay:
      return;
    case inventory::CloseDecision::Close:
      PurchaseInvoiceForm::reject();
      return;
    case inventory::CloseDecision::Finish:
      if (FINCOMPRA()) PurchaseInvoiceForm::reject();
      return;
  }
}

bool PurchaseInvoiceScreen::FINCOMPRA() {
  const int choice = inventory::FinishChoiceDialog::ask(
      QStringLiteral("Terminar Factura"), {QStringLiteral("&Registrar"), QStringLiteral("R&etomar"), QStringLiteral("&Abandonar")},
      invoice_->buffer().count() > 0, 1, this);
  return finishWith(static_cast<PurchaseChoice>(choice));
}

bool PurchaseInvoiceScreen::finishWith(PurchaseChoice choice) {
  switch (choice) {
    case PurchaseChoice::None:
    case PurchaseChoice::Resume:
      return false;
    case PurchaseChoice::Abandon:
      return true;
    case PurchaseChoice::Post:
      break;
  }
  lines_->detach();
  const PurchaseOutcome r = invoice_->GRABACMP();
  if (r.posted) invoice_->INICICMP();
  if (!invoice_->buffer().isOpen()) return true;  // the buffer could not be made afresh (told)
  afterPosting();
  return false;
}

void PurchaseInvoiceScreen::afterPosting() {
  lines_->reattach();
  if (invoice_->hasParty()) lines_->headerCompleted();  // a failed posting keeps its header and lines
  showHeader();
  showLine();
  showTotals();
  (invoice_->hasParty() ? static_cast<QWidget*>(lines_->grid()) : number_)->setFocus(Qt::OtherFocusReason);
}

}  // namespace orv::purchasing
