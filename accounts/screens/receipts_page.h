// The form's page "&Registro Cobros" (suppliers "&Registro Pagos"): the open
// documents (double click marks one), "&Aceptar Selección" moving the marked
// ones into the payment selection file, the selection with its editable
// amounts ("Valor a cobrar"; Delete removes a row), the voucher title, the
// detail and the payment date, and "&Generar cobro" / "&Generar pago".
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class ArrayGrid;
class BrowseGrid;
class PictureLineEdit;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::accounts {

class AccountForm;

class ReceiptsPage final : public QWidget {
  Q_OBJECT

 public:
  ReceiptsPage(datastore::Session& s, AccountForm& form, QWidget* parent = nullptr);
  ~ReceiptsPage() override;

  ui::qt::ArrayGrid* documents() const { return documents_; }
  ui::qt::BrowseGrid* selectionGrid() const { return selection_; }
  QPushButton* generateButton() const { return generate_; }
  QLabel* voucherTitle() const { return voucher_; }

  // Rebuilds the open-document grid, the selection and the totals.
  void refresh();
  void toggleMark(int index);
  void acceptSelection();
  void generate();
  void removeSelectedRow();

 signals:
  void accountChanged();
  void showStatement();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshSelection();
  void setEntryEnabled(bool on);

  datastore::Session& s_;
  AccountForm& form_;
  std::vector<bool> marks_;
  std::unique_ptr<ui::qt::WorkAreaSource> selectionSource_;
  ui::qt::ArrayGrid* documents_ = nullptr;
  ui::qt::BrowseGrid* selection_ = nullptr;
  QLabel* voucher_ = nullptr;
  QLabel* total_ = nullptr;
  ui::qt::PictureLineEdit* detail_ = nullptr;
  ui::qt::PictureLineEdit* date_ = nullptr;
  QPushButton* generate_ = nullptr;
};

// "Comprobante de Ingreso 00000012" centred in 45 characters.
std::string voucherTitleText(bool clients, const std::string& number);

}  // namespace orv::accounts
