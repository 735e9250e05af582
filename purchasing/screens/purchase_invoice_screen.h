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

#include "ui/qt/screen.h"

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

class PurchaseInvoice;

// FINCOMPRA's choices, in the dialog's order.
enum class PurchaseChoice { None = -1, Post = 0, Resume = 1, Abandon = 2 };

class PurchaseInvoiceScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  PurchaseInvoiceScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~PurchaseInvoiceScreen() override;

  // COMPRAS001(mode): the screen, modally.
  static void run(datastore::Session& s, QWidget* parent);
  static PurchaseInvoiceScreen* current();

  PurchaseInvoice* invoice() const { return invoice_.get(); }
  inventory::LineArea* lineArea() const { return lines_; }
  ui::qt::PictureLineEdit* numberField() const { return number_; }
  ui::qt::PictureLineEdit* dateField() const { return date_; }
  ui::qt::PictureLineEdit* supplierField() const { return supplier_; }
  QComboBox* paymentBox() const { return payment_; }
  ui::qt::PictureLineEdit* daysField() const { return days_; }
  ui::qt::PictureLineEdit* dueField() const { return due_; }
  ui::qt::PictureLineEdit* discountField(int i) const { return discounts_[i]; }
  ui::qt::PictureLineEdit* productField() const { return product_; }
  ui::qt::PictureLineEdit* warehouseField() const { return warehouse_; }
  ui::qt::PictureLineEdit* quantityField() const { return quantity_; }
  ui::qt::PictureLineEdit* costField() const { return cost_; }
  QLabel* supplierName() const { return name_; }
  QLabel* totalLabel() const { return total_; }

  // FINCOMPRA: the finishing dialog and what its choice does; true when the
  // screen may close.
  bool FINCOMPRA();
  bool finishWith(PurchaseChoice choice);

 protected:
  bool load() override;
  void release() override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void showHeader();
  void showLine();
  void showTotals();
  bool takeLine();
  void lookupField(ui::qt::PictureLineEdit* field, const char* variable, int width);
  void afterPosting();

  datastore::Session& s_;
  std::unique_ptr<PurchaseInvoice> invoice_;
  bool escapePressed_ = false;

  ui::qt::PictureLineEdit* number_ = nullptr;
  ui::qt::PictureLineEdit* date_ = nullptr;
  ui::qt::PictureLineEdit* supplier_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* nit_ = nullptr;
  QComboBox* payment_ = nullptr;
  ui::qt::PictureLineEdit* days_ = nullptr;
  ui::qt::PictureLineEdit* due_ = nullptr;
  ui::qt::PictureLineEdit* discounts_[3] = {nullptr, nullptr, nullptr};
  QPlainTextEdit* observations_ = nullptr;

  ui::qt::PictureLineEdit* product_ = nullptr;
  ui::qt::PictureLineEdit* description_ = nullptr;
  ui::qt::PictureLineEdit* vat_ = nullptr;
  ui::qt::PictureLineEdit* warehouse_ = nullptr;
  ui::qt::PictureLineEdit* quantity_ = nullptr;
  QLabel* unit_ = nullptr;
  ui::qt::PictureLineEdit* cost_ = nullptr;
  inventory::LineArea* lines_ = nullptr;

  QLabel* discountAmount_ = nullptr;
  QLabel* net_ = nullptr;
  QLabel* vatTotal_ = nullptr;
  QLabel* total_ = nullptr;
};

}  // namespace orv::purchasing
