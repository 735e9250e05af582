// The counterparty's form (DATOSCLIENTES): a folder with the pages
// "&Datos Generales", "&Estado de Cuenta", "&Registro Cobros" (suppliers
// "&Registro Pagos") and "&Otros Movimientos", over the register's tables.
// It opens only when the document sequences are initialised; in mode "N"
// the account pages wait until the counterparty exists.
#pragma once

#include <QDialog>

#include <memory>

class QTabWidget;

namespace orv::accounts {

class AccountForm;
class CounterpartyRegister;
class GeneralPage;
class OtherMovementsPage;
class ReceiptsPage;
class StatementPage;

class CounterpartyForm final : public QDialog {
  Q_OBJECT

 public:
  CounterpartyForm(CounterpartyRegister& reg, char mode, std::unique_ptr<AccountForm> account,
                   QWidget* parent = nullptr);
  ~CounterpartyForm() override;

  // DATOSCLIENTES over an open register: true when the first page was saved.
  static bool run(CounterpartyRegister& reg, char mode, QWidget* parent);

  QTabWidget* pages() const { return pages_; }
  GeneralPage* generalPage() const { return general_; }
  StatementPage* statementPage() const { return statement_; }
  ReceiptsPage* receiptsPage() const { return receipts_; }
  OtherMovementsPage* otherPage() const { return other_; }

 private:
  void refreshAccount();

  CounterpartyRegister& reg_;
  std::unique_ptr<AccountForm> account_;
  QTabWidget* pages_ = nullptr;
  GeneralPage* general_ = nullptr;
  StatementPage* statement_ = nullptr;
  ReceiptsPage* receipts_ = nullptr;
  OtherMovementsPage* other_ = nullptr;
};

}  // namespace orv::accounts
