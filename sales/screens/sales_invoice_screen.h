// VENTAS001: the sales invoice screen ("Factura de Venta"), one modal
// dialog for any number of invoices in a row. The header (number, date,
// client, payment term, days, due date, header discount, price list,
// annul mark, observations), the client's data, the line area of the
// document screens (inventory/screens/line_area.h) with the sales line
// fields, the stock panel of the product ("Bodega", "Existencia"), the
// totals, and the close request with FINVENTA's dialog. The values and
// every rule live in SalesInvoice (sales/logic/sales_invoice.h); this
// class moves values between the fields and the named values.
#pragma once

#include <memory>

#include "sales/screens/sales_invoice_form.h"

namespace orv::sales {

class SalesInvoice;
enum class FinishChoice;

class SalesInvoiceScreen final : public SalesInvoiceForm {
  Q_OBJECT

 public:
  SalesInvoiceScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~SalesInvoiceScreen() override;

  // VENTAS001(mode): the screen, modally.
  static void run(datastore::Session& s, QWidget* parent);
  // The screen that is open (one modal screen at a time), or nullptr.
  static SalesInvoiceScreen* current();

  SalesInvoice* invoice() const { return invoice_.get(); }

  // FINVENTA: the finishing dialog and what its choice does; true when the
  // screen may close.
  bool FINVENTA();
  // What a choice does (the dialog's answer): post, post and print, resume,
  // abandon. True when the screen may close.
  bool finishWith(FinishChoice choice);

 protected:
  bool load() override;
  void release() override;
  void reject() override;
  SalesInvoice& invoiceShown() override { return *invoice_; }

 private:
  void afterPosting();

  std::unique_ptr<SalesInvoice> invoice_;
};

}  // namespace orv::sales
