// The order screen ORDENPROD, "Orden de Producción": the exit and entry
// warehouses ("@!N", the warehouse check), "Código Artículo:" (a compound
// product, looked up among the compound products only; leaving it works
// out the limit), "Límite Producción:" (shown), "Cantidad:"
// ("99999999.99", not above the limit), "Número del movimiento:" (the
// number the order would get, shown) and "Fecha del movimiento:".
// "&Continuar" (enabled while the limit is not 0) runs the order
// (ProductionOrder::produce), asks "Desea LISTAR la Orden de Producción ?"
// once it is posted and closes; "Ca&ncelar" closes without doing anything.
#pragma once

#include <QDialog>

#include <string>

#include "expr/value.h"

class QLabel;
class QPushButton;

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::production {

class ProductionOrder;

class OrderScreen final : public QDialog {
  Q_OBJECT

 public:
  OrderScreen(ProductionOrder& order, QWidget* parent = nullptr);

  // ORDENPROD over an open order (PRODUCCDLL("1")): true when an order was posted.
  static bool run(ProductionOrder& order, QWidget* parent);

  ui::qt::PictureLineEdit* exitField() const { return exit_; }
  ui::qt::PictureLineEdit* entryField() const { return entry_; }
  ui::qt::PictureLineEdit* productField() const { return product_; }
  ui::qt::PictureLineEdit* quantityField() const { return quantity_; }
  ui::qt::PictureLineEdit* numberField() const { return number_; }
  ui::qt::PictureLineEdit* dateField() const { return date_; }
  QLabel* limitLabel() const { return limit_; }
  QLabel* descriptionLabel() const { return description_; }
  QPushButton* continueButton() const { return continue_; }
  bool posted() const { return posted_; }

  // "&Continuar".
  void proceed();

 private:
  bool checkWarehouse(const expr::Value& v);
  bool checkProduct(const expr::Value& v);
  bool checkQuantity(const expr::Value& v);
  void productChosen();
  void updateLimit();

  ProductionOrder& order_;
  ui::qt::PictureLineEdit* exit_ = nullptr;
  ui::qt::PictureLineEdit* entry_ = nullptr;
  ui::qt::PictureLineEdit* product_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* limit_ = nullptr;
  ui::qt::PictureLineEdit* quantity_ = nullptr;
  ui::qt::PictureLineEdit* number_ = nullptr;
  ui::qt::PictureLineEdit* date_ = nullptr;
  QPushButton* continue_ = nullptr;
  std::string chosen_;       // the product the lookup found or the user picked
  std::string limitProduct_; // the product and warehouse the limit is for
  std::string limitWarehouse_;
  expr::Number limitValue_;
  bool posted_ = false;
};

}  // namespace orv::production
