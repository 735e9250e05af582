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

#include <QDialog>

#include "ui/qt/screen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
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

class SalesEdit;
class SalesInvoice;

enum class EditChoice { None, Register, Resume, Abandon };

// FINMODIFAC's dialog: "&Registrar", "R&etomar", "&Abandonar" and "&OK".
// With no lines and the annul mark off "&Registrar" is disabled and the
// focus is on "R&etomar". Escape leaves with no choice.
class EditFinishDialog final : public QDialog {
  Q_OBJECT

 public:
  EditFinishDialog(bool canRegister, QWidget* parent = nullptr);
  EditChoice choice() const;
  QRadioButton* option(EditChoice c) const;
  QPushButton* okButton() const { return ok_; }
  static EditChoice ask(bool canRegister, QWidget* parent);

 private:
  QRadioButton* options_[3] = {nullptr, nullptr, nullptr};
  QPushButton* ok_ = nullptr;
};

class SalesEditScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  SalesEditScreen(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent = nullptr);
  ~SalesEditScreen() override;

  // EDITAFAC(flag): the screen, modally, over header record `headerRecno`.
  static void run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent);
  static SalesEditScreen* current();

  SalesInvoice* invoice() const { return invoice_; }
  SalesEdit* edit() const { return edit_.get(); }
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

  // FINMODIFAC: the closing dialog and what its choice does; true when the
  // screen may close.
  bool FINMODIFAC();
  bool finishWith(EditChoice choice);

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

  datastore::Session& s_;
  std::uint32_t headerRecno_;
  std::unique_ptr<SalesEdit> edit_;
  SalesInvoice* invoice_ = nullptr;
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
