// The search of the cheque register (BUSCA3): the dialog "Buscar" of the
// registers (a box of the labels "Código", "Nombre", "Representante",
// "NIT/CC" and a 30-character text in upper case), searching the
// counterparties from the first one and moving the list to the row of the
// counterparty found (BUSCA3A).
#pragma once

#include <QDialog>

class QComboBox;

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::cheques {

class ChequeRegister;

class Search3Dialog final : public QDialog {
  Q_OBJECT

 public:
  Search3Dialog(ChequeRegister& reg, QWidget* parent = nullptr);
  // True when the list moved.
  static bool run(ChequeRegister& reg, QWidget* parent);
  bool moved() const { return moved_; }

 private:
  void search();

  ChequeRegister& reg_;
  QComboBox* label_ = nullptr;
  ui::qt::PictureLineEdit* text_ = nullptr;
  bool moved_ = false;
};

}  // namespace orv::cheques
