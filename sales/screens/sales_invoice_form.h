// What the sales invoice screen (VENTAS001) and its correction (EDITAFAC)
// share: the header fields (number, date, client, payment term, days, due
// date, header discount, price list, annul mark, observations), the
// client's data, the line area with the sales line fields, the stock panel
// ("Bodega", "Existencia"), the totals, the F4 pickers and Escape. Each
// field leaves its value in its named value and runs its rule on the
// invoice the screen shows; the screen itself opens the invoice, answers
// the close request and posts.
#pragma once

#include <QString>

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

class SalesInvoiceForm : public ui::qt::Screen {
  Q_OBJECT

 public:
  ~SalesInvoiceForm() override;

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

 protected:
  SalesInvoiceForm(datastore::Session& s, QWidget* parent);

  // The invoice whose values the fields show (open while the fields exist).
  virtual SalesInvoice& invoiceShown() = 0;
  // The client code and the line's warehouse left (the invoice's rules
  // unless the screen has its own).
  virtual bool clientLeft();
  virtual bool warehouseLeft();

  // The fields made and wired; the warehouse field takes `warehousePicture`.
  void build(const QString& warehousePicture);
  void showHeader();
  void showLine();
  void showTotals();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  datastore::Session& s_;
  bool escapePressed_ = false;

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

 private:
  bool takeLine();
  bool lookupField(ui::qt::PictureLineEdit* field, const char* variable);
  void paymentChosen(int index);
};

}  // namespace orv::sales
