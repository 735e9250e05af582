// VENTASPOS: the point-of-sale counter ("Factura de Venta POS"), one modal
// dialog for a run of sales by one cashier. The header (number, date,
// cashier), the line fields (product or barcode, quantity, and the price
// when the settings let it be typed), the line area of the document
// screens (inventory/screens/line_area.h), the totals in large type, and
// the payment dialog (FINVTAPOS). Built for the keyboard and a scanner: a
// scanned barcode ends in Enter, which moves to the quantity (1); Enter on
// the quantity saves the line and returns to the product. Escape or the Up
// arrow leave a line field without saving. Every rule lives in PosSale
// (sales/logic/pos_sale.h).
#pragma once

#include <memory>

#include "sales/logic/pos_sale.h"
#include "ui/qt/screen.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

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

class PosScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  PosScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~PosScreen() override;

  static void run(datastore::Session& s, QWidget* parent);
  static PosScreen* current();

  PosSale* sale() const { return pos_.get(); }
  inventory::LineArea* lineArea() const { return lines_; }
  ui::qt::PictureLineEdit* dateField() const { return date_; }
  ui::qt::PictureLineEdit* cashierField() const { return cashier_; }
  ui::qt::PictureLineEdit* productField() const { return product_; }
  ui::qt::PictureLineEdit* quantityField() const { return quantity_; }
  ui::qt::PictureLineEdit* priceField() const { return price_; }
  QLabel* totalLabel() const { return total_; }
  QPushButton* reprintButton() const { return reprint_; }

  // FINVTAPOS: the payment dialog and what its action does; true when the
  // counter may close.
  bool FINVTAPOS();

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
  void lineFieldLeft(ui::qt::PictureLineEdit* field);
  bool lookupField(ui::qt::PictureLineEdit* field, const char* variable);

  datastore::Session& s_;
  std::unique_ptr<PosSale> pos_;
  bool escapePressed_ = false;
  bool saveOnLeave_ = false;  // Enter or Tab on the last line field: the line is saved

  ui::qt::PictureLineEdit* number_ = nullptr;
  ui::qt::PictureLineEdit* date_ = nullptr;
  ui::qt::PictureLineEdit* cashier_ = nullptr;
  QLabel* cashierName_ = nullptr;
  ui::qt::PictureLineEdit* product_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* vat_ = nullptr;
  ui::qt::PictureLineEdit* quantity_ = nullptr;
  QLabel* unit_ = nullptr;
  ui::qt::PictureLineEdit* price_ = nullptr;
  inventory::LineArea* lines_ = nullptr;
  QLabel* net_ = nullptr;
  QLabel* vatTotal_ = nullptr;
  QLabel* total_ = nullptr;
  QPushButton* reprint_ = nullptr;
};

// The payment dialog of a sale (FINVTAPOS): the totals, the entry row
// (medium, issuer, number, amount), the payment rows, the four actions and
// the button that proceeds. The rows live in the sale's payment buffer.
class PosPaymentDialog final : public QDialog {
  Q_OBJECT

 public:
  PosPaymentDialog(datastore::Session& s, PosSale& sale, QWidget* parent = nullptr);

  // The action chosen when the dialog proceeded; Resume when it was closed.
  PosAction action() const { return action_; }

  QComboBox* mediumBox() const { return medium_; }
  QLineEdit* issuerField() const { return issuer_; }
  ui::qt::PictureLineEdit* numberField() const { return number_; }
  ui::qt::PictureLineEdit* amountField() const { return amount_; }
  ui::qt::ArrayGrid* rowsGrid() const { return rows_; }
  QPushButton* okButton() const { return ok_; }
  QRadioButton* actionButton(PosAction a) const;
  QLabel* changeLabel() const { return change_; }

  // SELECEMIS: the medium chosen (the issuer picked for cheques and cards).
  void mediumChosen(int index);
  // ACTBUFFFRPG: the amount left.
  bool amountLeft();
  // EDIBUFFFRPG: the row back into the entry row.
  void editRow(int index);

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState();
  void resetEntry();
  void actionChosen();

  datastore::Session& s_;
  PosSale& sale_;
  PosAction action_ = PosAction::Resume;
  bool keyed_ = false;  // the amount is being left by Enter or Tab
  QComboBox* medium_ = nullptr;
  QLineEdit* issuer_ = nullptr;
  ui::qt::PictureLineEdit* number_ = nullptr;
  ui::qt::PictureLineEdit* amount_ = nullptr;
  ui::qt::ArrayGrid* rows_ = nullptr;
  QLabel* paid_ = nullptr;
  QLabel* balance_ = nullptr;
  QLabel* change_ = nullptr;
  QButtonGroup* actions_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace orv::sales
