// The cheque register screen (LSTCHEQUES): the order box ("Código"), the
// counterparties with cheques outstanding ("CODIGO", "NOMBRE", "NIT / CC"),
// a side panel with the current counterparty's data and its outstanding
// total, and the buttons "&Estado" (also double click and Enter),
// "&Nuevo", "B&uscar" and "&Salir".
#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::cheques {

struct ChequeKind;
class ChequeRegister;

class ChequeRegisterScreen final : public QDialog {
  Q_OBJECT

 public:
  ChequeRegisterScreen(std::unique_ptr<ChequeRegister> reg, QWidget* parent = nullptr);
  ~ChequeRegisterScreen() override;

  // LSTCHEQUES(kind).
  static void run(datastore::Session& s, const ChequeKind& kind, QWidget* parent);
  // The register screen open now, if any (BUSCA3, ESTADCHEQ by name).
  static ChequeRegisterScreen* active();

  ChequeRegister& registerTables() { return *reg_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* totalLabel() const { return total_; }
  QPushButton* button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }

  void showStatus();
  void newSeries();
  void searchRow();
  // CAMBIASCOP: the list recounted and redrawn.
  void recount();

 private:
  void showCurrent();

  std::unique_ptr<ChequeRegister> reg_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QComboBox* order_ = nullptr;
  std::array<QLabel*, 8> values_{};
  QLabel* total_ = nullptr;
  std::array<QPushButton*, 4> buttons_{};
};

}  // namespace orv::cheques
