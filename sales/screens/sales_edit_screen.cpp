// EDITAFAC: the sales invoice correction screen.
#include "sales/screens/sales_edit_screen.h"

#include "datastore/logic/session.h"
#include "inventory/screens/finish_choice_dialog.h"
#include "inventory/screens/line_area.h"
#include "sales/logic/sales_edit.h"
#include "sales/logic/sales_functions.h"
#include "sales/logic/sales_invoice.h"
#include "ui/qt/picture_line_edit.h"

namespace orv::sales {

using expr::Value;

namespace {

// A function-local static holds the correction screen that is open. load sets it, and release
// clears it only while it still points at this screen. FINMODIFAC's script entry finds the screen
// through current().
SalesEditScreen*& openScreen() {
  static SalesEditScreen* screen = nullptr;
  return screen;
}

}  // namespace

SalesEditScreen* SalesEditScreen::current() { return openScreen(); }

SalesEditScreen::SalesEditScreen(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent)
    : SalesInvoiceForm(s, parent), headerRecno_(headerRecno) {
  setWindowTitle(QStringLiteral("Factura de Venta"));
}

// release returns at once when invoice_ is null, so destroying a screen that was already released
// does nothing more.
SalesEditScreen::~SalesEditScreen() {
  if (invoice_) release();
}

void SalesEditScreen::run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent) {
  // Screen::run is named explicitly because the static run(s, recno, parent) hides the base member
  // of the same name.
  SalesEditScreen screen(s, headerRecno, parent);
  screen.Screen::run();
}

bool SalesEditScreen::load() {
  // When the posted invoice cannot be opened, load fails. invoice_ points into edit_, which is why
  // release clears invoice_ before resetting edit_.
  edit_ = SalesEdit::open(s_, headerRecno_, true);
  if (!edit_) return false;
  invoice_ = &edit_->invoice();
  setScreenInvoice(s_, invoice_);
  openScreen() = this;
  build(QStringLiteral("9"));
  showHeader();
  showLine();
  showTotals();
  number_->setEnabled(false);  // the number is shown, not changed
  // The header is marked complete before refreshing, because the record already has its client.
  // The totals are shown again after the refresh so they match the lines now loaded.
  lines_->headerCompleted();
  lines_->refresh();
  showTotals();
  setDefaultFocus(date_);
  return true;
}

void SalesEditScreen::release() {
  if (!invoice_) return;
  if (lines_) lines_->detach();
  setScreenInvoice(s_, nullptr);
  if (openScreen() == this) openScreen() = nullptr;
  invoice_ = nullptr;
  edit_.reset();
}

bool SalesEditScreen::clientLeft() { return edit_->clientLeft(); }

bool SalesEditScreen::warehouseLeft() { return edit_->warehouseLeft(); }

// --- closing -------------------------------------------------------------------

void SalesEditScreen::reject() {
  if (!invoice_) {
    SalesInvoiceForm::reject();
    return;
  }
  // The escape flag is read and cleared at once, so a later close that does not come from Escape
  // is not taken for one.
  const bool escape = escapePressed_;
  escapePressed_ = false;
  if (lines_->closes(escape, [this] { return FINMODIFAC(); })) SalesInvoiceForm::reject();
}

bool SalesEditScreen::FINMODIFAC() {
  // "&Registrar" is offered when there is at least one line or the invoice is annulled. For
  // example, zero lines with the annul mark off disables it.
  const bool canRegister = invoice_->buffer().count() > 0 || invoice_->annulled();
  return finishWith(inventory::askCorrectionChoice(QStringLiteral("Factura de Venta"), canRegister, this));
}

bool SalesEditScreen::finishWith(EditChoice choice) {
  switch (choice) {
    case EditChoice::None:
    case EditChoice::Resume:
      return false;
    case EditChoice::Abandon:
      return true;
    case EditChoice::Register:
      break;
  }
  // The line area is detached while GRABAVTAMOD posts. If the correction was posted or replaced,
  // the screen closes, and NRECFACMOD is set only when it was posted. Otherwise the lines are
  // reattached, redrawn and the screen stays open.
  lines_->detach();
  const EditOutcome r = edit_->GRABAVTAMOD();
  if (r.posted || r.replaced) {
    if (r.posted) s_.rt.vars().set("NRECFACMOD", Value(expr::Number::fromInt(r.headerRecno)));
    return true;  // registered (the query stands on it), or replaced meanwhile: nothing more to do here
  }
  lines_->reattach();
  lines_->headerCompleted();
  lines_->refresh();
  showTotals();
  return false;
}

}  // namespace orv::sales
