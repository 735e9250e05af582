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

class PurchaseEdit;
class PurchaseInvoice;

// FINMODIFCM's choices, in the dialog's order.
enum class PurchaseEditChoice { None = -1, Register = 0, Resume = 1, Abandon = 2 };

class PurchaseEditScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  PurchaseEditScreen(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent = nullptr);
  ~PurchaseEditScreen() override;

  // EDITAFACCM(flag): the screen, modally, over header record `headerRecno`.
  static void run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent);
  static PurchaseEditScreen* current();

  PurchaseInvoice* invoice() const { return invoice_; }
  PurchaseEdit* edit() const { return edit_.get(); }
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

  // FINMODIFCM: the closing dialog and what its choice does; true when the
  // screen may close.
  bool FINMODIFCM();
  bool finishWith(PurchaseEditChoice choice);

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

  datastore::Session& s_;
  std::uint32_t headerRecno_;
  std::unique_ptr<PurchaseEdit> edit_;
  PurchaseInvoice* invoice_ = nullptr;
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
