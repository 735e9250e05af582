// COMPRAS001: the purchase invoice screen ("Registro de Compras"), one
// modal dialog for any number of invoices in a row. The header (the
// supplier's invoice number, date, supplier, payment term, days, due date,
// three cascaded discounts, observations), the supplier's name and tax id,
// the line area of the document screens (inventory/screens/line_area.h)
// with the purchase line fields, the totals (discount, net, VAT, total),
// and the close request with FINCOMPRA's dialog. The values and every rule
// live in PurchaseInvoice (purchasing/logic/purchase_invoice.h); this class
// moves values between the fields and the named values.
#pragma once

#include <memory>

#include "purchasing/screens/purchase_invoice_form.h"

namespace orv::purchasing {

class PurchaseInvoice;

// FINCOMPRA's choices, in the dialog's order.
enum class PurchaseChoice { None = -1, Post = 0, Resume = 1, Abandon = 2 };

class PurchaseInvoiceScreen final : public PurchaseInvoiceForm {
  Q_OBJECT

 public:
  PurchaseInvoiceScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~PurchaseInvoiceScreen() override;

  // COMPRAS001(mode): the screen, modally.
  static void run(datastore::Session& s, QWidget* parent);
  static PurchaseInvoiceScreen* current();

  PurchaseInvoice* invoice() const { return invoice_.get(); }

  // FINCOMPRA: the finishing dialog and what its choice does; true when the
  // screen may close.
  bool FINCOMPRA();
  bool finishWith(PurchaseChoice choice);

 protected:
  bool load() override;
  void release() override;
  void reject() override;
  PurchaseInvoice& invoiceShown() override { return *invoice_; }

 private:
  void afterPosting();

  std::unique_ptr<PurchaseInvoice> invoice_;
};

}  // namespace orv::purchasing
