// The form's page "&Estado de Cuenta": the range label, the date-range
// button, the movements of the counterparty in "CodiNum" order with their
// "Débito", "Crédito" and "Saldo" as the kind presents them, the footers,
// and the buttons: print the statement ("11008"), purge the paid
// documents, recalculate the balances, leave the form. Double click on a
// movement prints its voucher ("11007"), except for invoices.
#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::accounts {

class AccountForm;

class StatementPage final : public QWidget {
  Q_OBJECT

 public:
  StatementPage(datastore::Session& s, AccountForm& form, QWidget* parent = nullptr);
  ~StatementPage() override;

  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* rangeLabel() const { return range_; }
  // Re-reads the movements, the footers and the range label.
  void refresh();

 signals:
  void accountChanged();
  void closeRequested();

 private:
  void chooseRange();
  void printVoucher();
  void purge();
  void recalculate();

  datastore::Session& s_;
  AccountForm& form_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QLabel* range_ = nullptr;
};

}  // namespace orv::accounts
