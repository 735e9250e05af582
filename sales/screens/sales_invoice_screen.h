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

#include "ui/qt/screen.h"

class QCheckBox;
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
class ArrayGrid;
class PictureLineEdit;
}  // namespace orv::ui::qt

namespace orv::sales {

class SalesInvoice;
enum class FinishChoice;

class SalesInvoiceScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  SalesInvoiceScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~SalesInvoiceScreen() override;

  // VENTAS001(mode): the screen, modally.
  static void run(datastore::Session& s, QWidget* parent);
  // The screen that is open (one modal screen at a time), or nullptr.
  static SalesInvoiceScreen* current();

  SalesInvoice* invoice() const { return invoice_.get(); }
  inventory::LineArea* lineArea() const { return lines_; }
  ui::qt::PictureLineEdit* numberField() const { return number_; }
  ui::qt::PictureLineEdit* dateField() const { return date_; }
  ui::qt::PictureLineEdit* clientField() const { return client_; }
  QComboBox* paymentBox() const { return payment_; }
  ui::qt::PictureLineEdit* daysField() const { return days_; }
  ui::qt::PictureLineEdit* dueField() const { return due_; }
  ui::qt::PictureLineEdit* discountField() const { return discount_; }
  ui::qt::PictureLineEdit* priceListField() const { return priceList_; }
  QCheckBox* annulBox() const { return annul_; }
  ui::qt::PictureLineEdit* productField() const { return product_; }
  ui::qt::PictureLineEdit* warehouseField() const { return warehouse_; }
  ui::qt::PictureLineEdit* quantityField() const { return quantity_; }
  ui::qt::PictureLineEdit* priceField() const { return price_; }
  ui::qt::ArrayGrid* stockPanel() const { return stock_; }
  QLabel* clientName() const { return name_; }
  QLabel* totalLabel() const { return total_; }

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
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void showHeader();
  void showLine();
  void showTotals();
  bool takeLine();
  bool lookupField(ui::qt::PictureLineEdit* field, const char* variable);
  void paymentChosen(int index);
  void afterPosting();

  datastore::Session& s_;
  std::unique_ptr<SalesInvoice> invoice_;
  bool escapePressed_ = false;
  bool closing_ = false;

  ui::qt::PictureLineEdit* number_ = nullptr;
  ui::qt::PictureLineEdit* date_ = nullptr;
  ui::qt::PictureLineEdit* client_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* nit_ = nullptr;
  QLabel* address_ = nullptr;
  QComboBox* payment_ = nullptr;
  ui::qt::PictureLineEdit* days_ = nullptr;
  ui::qt::PictureLineEdit* due_ = nullptr;
  ui::qt::PictureLineEdit* discount_ = nullptr;
  ui::qt::PictureLineEdit* priceList_ = nullptr;
  QCheckBox* annul_ = nullptr;
  QPlainTextEdit* observations_ = nullptr;

  ui::qt::PictureLineEdit* product_ = nullptr;
  ui::qt::PictureLineEdit* description_ = nullptr;
  ui::qt::PictureLineEdit* vat_ = nullptr;
  ui::qt::PictureLineEdit* warehouse_ = nullptr;
  ui::qt::PictureLineEdit* quantity_ = nullptr;
  QLabel* unit_ = nullptr;
  ui::qt::PictureLineEdit* price_ = nullptr;
  ui::qt::PictureLineEdit* lineDiscount_ = nullptr;
  ui::qt::ArrayGrid* stock_ = nullptr;
  inventory::LineArea* lines_ = nullptr;

  QLabel* discountAmount_ = nullptr;
  QLabel* net_ = nullptr;
  QLabel* vatTotal_ = nullptr;
  QLabel* total_ = nullptr;
};

}  // namespace orv::sales
