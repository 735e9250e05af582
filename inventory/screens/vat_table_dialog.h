// DEF_TAB_IVA, "Tabla de IVAs": the four rates of the company under the
// heading "% IVA" ("IVA A: " ... "IVA  D: ", picture "@K 99.99"), the
// choice "Actualizar Base Productos" (default) or "No actualizar Base",
// and "Ok", which saves the rates to "OrvIVA.mem" and, when chosen, runs
// ACTUAIVAS. Closing the dialog any other way saves nothing.
#pragma once

#include <QDialog>

#include <array>

class QRadioButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::inventory {

class VatTableDialog final : public QDialog {
  Q_OBJECT

 public:
  VatTableDialog(datastore::Session& s, QWidget* parent = nullptr);

  ui::qt::PictureLineEdit* rateField(int index) const { return rates_[static_cast<std::size_t>(index)]; }
  QRadioButton* updateChoice() const { return update_; }
  QRadioButton* keepChoice() const { return keep_; }
  // "Ok".
  void confirm();

  static void run(datastore::Session& s, QWidget* parent);

 private:
  datastore::Session& s_;
  std::array<ui::qt::PictureLineEdit*, 4> rates_{};
  QRadioButton* update_ = nullptr;
  QRadioButton* keep_ = nullptr;
};

}  // namespace orv::inventory
