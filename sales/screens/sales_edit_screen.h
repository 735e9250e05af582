// EDITAFAC: the sales invoice screen ("Factura de Venta") over a posted
// invoice being corrected: the fields, lookups, lines and totals of the
// sales invoice screen, with the number shown but fixed, the warehouse of
// a line limited to "1" to "4", and the close request leading to
// FINMODIFAC ("&Registrar", "R&etomar", "&Abandonar"). "&Registrar" posts
// the correction as one posting (SalesEdit::GRABAVTAMOD) and closes; the
// query then stands on the corrected invoice (its record number is left in
// NRECFACMOD).
#pragma once

#include <cstdint>
#include <memory>

#include "inventory/screens/finish_choice_dialog.h"
#include "sales/screens/sales_invoice_form.h"

namespace orv::datastore {
struct Session;
}

namespace orv::sales {

class SalesEdit;
class SalesInvoice;

// FINMODIFAC's choices (inventory::FinishChoiceDialog, "Factura de Venta":
// "&Registrar", "R&etomar", "&Abandonar"). With no lines and the annul mark
// off "&Registrar" is disabled and the focus is on "R&etomar". Escape leaves
// with no choice.
using EditChoice = inventory::CorrectionChoice;

class SalesEditScreen final : public SalesInvoiceForm {
  Q_OBJECT

 public:
  SalesEditScreen(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent = nullptr);
  ~SalesEditScreen() override;

  // EDITAFAC(flag): the screen, modally, over header record `headerRecno`.
  static void run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent);
  static SalesEditScreen* current();

  SalesInvoice* invoice() const { return invoice_; }
  SalesEdit* edit() const { return edit_.get(); }

  // FINMODIFAC: the closing dialog and what its choice does; true when the
  // screen may close.
  bool FINMODIFAC();
  bool finishWith(EditChoice choice);

 protected:
  bool load() override;
  void release() override;
  void reject() override;
  SalesInvoice& invoiceShown() override { return *invoice_; }
  bool clientLeft() override;
  bool warehouseLeft() override;

 private:
  std::uint32_t headerRecno_;
  std::unique_ptr<SalesEdit> edit_;
  SalesInvoice* invoice_ = nullptr;
};

}  // namespace orv::sales
