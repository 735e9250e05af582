// The register screen of clients or suppliers (LSTTERCEROS): the order box,
// the list of the kind's rows, the side panel with the current row's data
// and its balance, and the buttons "&Nuevo", "&Modificar", "&Borrar",
// "B&uscar", "&Informes" (switched by the user's rights V01 / V04) and
// "&Salir".
#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class ElidedLabel;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::accounts {

struct AccountKind;
class CounterpartyRegister;

class RegisterScreen final : public QDialog {
  Q_OBJECT

 public:
  RegisterScreen(std::unique_ptr<CounterpartyRegister> reg, QWidget* parent = nullptr);
  ~RegisterScreen() override;

  // LSTTERCEROS(kind).
  static void run(datastore::Session& s, const AccountKind& kind, QWidget* parent);

  CounterpartyRegister& registerTables() { return *reg_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QComboBox* orderBox() const { return order_; }
  QLabel* balanceLabel() const { return balance_; }
  // The side panel's value of row `index` (0 "Código:", 1 "Nombre:", ...).
  ui::qt::ElidedLabel* panelValue(int index) const { return values_[static_cast<std::size_t>(index)]; }
  QPushButton* button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }

  void newRow();
  void modifyRow();
  void deleteRow();
  void searchRow();
  void reports();

 private:
  void showCurrent();
  void orderChosen(int index);
  void afterChange();

  std::unique_ptr<CounterpartyRegister> reg_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QComboBox* order_ = nullptr;
  QFormLayout* panel_ = nullptr;
  std::array<ui::qt::ElidedLabel*, 10> values_{};
  QLabel* balance_ = nullptr;
  std::array<QPushButton*, 6> buttons_{};
  bool modifyAllowed_ = true;
};

}  // namespace orv::accounts
