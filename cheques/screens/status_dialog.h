// The cheque status of one counterparty (ESTADCHEQ): its outstanding
// cheques ("Cheq.Número", "Referencia", "Fecha Giro", "Fecha Dep.",
// "Banco", "Valor Cheque", "Saldo Cheque", "Saldo Total"), the order box
// "Número de Cheque" / "Fecha Depósito" (ORDENABRWCH) and "&Salir".
#pragma once

#include <QDialog>

#include <string>

#include "cheques/logic/cheque_status.h"

class QComboBox;

namespace orv::ui::qt {
class ArrayGrid;
}

namespace orv::cheques {

class ChequeRegister;

class StatusDialog final : public QDialog {
  Q_OBJECT

 public:
  StatusDialog(const std::string& title, ChequeStatus status, QWidget* parent = nullptr);

  // ESTADCHEQ over the register's current counterparty; nothing is shown
  // when it has no cheque movement. True when the list was shown.
  static bool run(ChequeRegister& reg, QWidget* parent);

  ui::qt::ArrayGrid* grid() const { return grid_; }
  QComboBox* orderBox() const { return order_; }
  const ChequeStatus& status() const { return status_; }
  void setOrder(StatusOrder order);

 private:
  void showRows(const ChequeStatus& st);

  ChequeStatus status_;
  ui::qt::ArrayGrid* grid_ = nullptr;
  QComboBox* order_ = nullptr;
};

}  // namespace orv::cheques
