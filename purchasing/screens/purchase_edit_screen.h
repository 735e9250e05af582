// EDITAFACCM: the purchase invoice screen ("Factura de Compra") over a
// posted purchase being corrected: the fields, lookups, lines and totals of
// the purchase screen, the number may be changed (a short tone; refused
// while empty), the warehouse of a line limited to "1" to "4", and the
// close request leading to FINMODIFCM ("&Registrar", "R&etomar",
// "&Abandonar"). "&Registrar" posts the correction as one posting
// (PurchaseEdit::GRABACMPMOD) and closes; the query then stands on the
// corrected purchase (its record number is left in NRECFACMOD).
#pragma once

#include <cstdint>
#include <memory>

#include "inventory/screens/finish_choice_dialog.h"
#include "purchasing/screens/purchase_invoice_form.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace orv::datastore {
struct Session;
}
namespace orv::inventory {
class LineArea;
}
namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::purchasing {

class PurchaseEdit;
class PurchaseInvoice;

// FINMODIFCM's choices, in the dialog's order.
using PurchaseEditChoice = inventory::CorrectionChoice;

class PurchaseEditScreen final : public PurchaseInvoiceForm {
  Q_OBJECT

 public:
  PurchaseEditScreen(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent = nullptr);
  ~PurchaseEditScreen() override;

  // EDITAFACCM(flag): the screen, modally, over header record `headerRecno`.
  static void run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent);
  static PurchaseEditScreen* current();

  PurchaseInvoice* invoice() const { return invoice_; }
  PurchaseEdit* edit() const { return edit_.get(); }

  // FINMODIFCM: the closing dialog and what its choice does; true when the
  // screen may close.
  bool FINMODIFCM();
  bool finishWith(PurchaseEditChoice choice);

 protected:
  bool load() override;
  void release() override;
  void reject() override;
  PurchaseInvoice& invoiceShown() override { return *invoice_; }
  bool warehouseLeft() override;

 private:
  std::uint32_t headerRecno_;
  std::unique_ptr<PurchaseEdit> edit_;
  PurchaseInvoice* invoice_ = nullptr;
};

}  // namespace orv::purchasing
