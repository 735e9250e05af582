// COMPRAS001: the purchase invoice screen.
#include "purchasing/screens/purchase_edit_screen.h"

#include "datastore/logic/session.h"
#include "inventory/screens/finish_choice_dialog.h"
#include "inventory/screens/line_area.h"
#include "purchasing/logic/purchase_edit.h"
#include "purchasing/logic/purchase_functions.h"
#include "purchasing/logic/purchase_invoice.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::purchasing {

using expr::Value;

namespace {

PurchaseEditScreen*& openScreen() {
  static PurchaseEditScreen* screen = nullptr;
  return screen;
}

}  // namespace

PurchaseEditScreen* PurchaseEditScreen::current() { return openScreen(); }

PurchaseEditScreen::PurchaseEditScreen(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent)
    : PurchaseInvoiceForm(s, parent), headerRecno_(headerRecno) {
  setWindowTitle(QStringLiteral("Factura de Compra"));
}

PurchaseEditScreen::~PurchaseEditScreen() {
  if (invoice_) release();
}

void PurchaseEditScreen::run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent) {
  PurchaseEditScreen screen(s, headerRecno, parent);
  screen.Screen::run();
}

bool PurchaseEditScreen::load() {
  edit_ = PurchaseEdit::open(s_, headerRecno_, true);
  if (!edit_) return false;
  invoice_ = &edit_->invoice();
  setScreenPurchase(s_, invoice_);
  openScreen() = this;
  build(QStringLiteral("9"));
  showHeader();
  showLine();
  showTotals();
  lines_->headerCompleted();
  lines_->refresh();
  showTotals();
  setDefaultFocus(number_);
  return true;
}

void PurchaseEditScreen::release() {
  if (!invoice_) return;
  if (lines_) lines_->detach();
  setScreenPurchase(s_, nullptr);
  if (openScreen() == this) openScreen() = nullptr;
  invoice_ = nullptr;
  edit_.reset();
}

bool PurchaseEditScreen::warehouseLeft() { return edit_->warehouseLeft(); }

// --- closing -------------------------------------------------------------------

void PurchaseEditScreen::reject() {
  if (!invoice_) {
    PurchaseInvoiceForm::reject();
    return;
  }
  const bool escape = escapePressed_;
  escapePressed_ = false;
  if (lines_->closes(escape, [this] { return FINMODIFCM(); })) PurchaseInvoiceForm::reject();
}

bool PurchaseEditScreen::FINMODIFCM() {
  return finishWith(
      inventory::askCorrectionChoice(QStringLiteral("Terminar Factura"), invoice_->buffer().count() > 0, this));
}

bool PurchaseEditScreen::finishWith(PurchaseEditChoice choice) {
  switch (choice) {
    case PurchaseEditChoice::None:
    case PurchaseEditChoice::Resume:
      return false;
    case PurchaseEditChoice::Abandon:
      return true;
    case PurchaseEditChoice::Register:
      break;
  }
  lines_->detach();
  const PurchaseEditOutcome r = edit_->GRABACMPMOD();
  if (r.posted || r.replaced) {
    if (r.posted) s_.rt.vars().set("NRECFACMOD", expr::Value(expr::Number::fromInt(r.headerRecno)));
    return true;
  }
  lines_->reattach();
  lines_->headerCompleted();
  lines_->refresh();
  showTotals();
  return false;
}

}  // namespace orv::purchasing
