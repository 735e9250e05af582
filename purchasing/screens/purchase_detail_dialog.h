// DETALLFCMP: the read-only detail of the purchase at the query's current
// record ("Factura de Compra  " + type + number): the header, the supplier,
// the payment term, the three discounts, the lines of the line buffer, the
// totals, "&Imprimir" (tooltip "Imprime Factura": print action "13002",
// then closes) and "&Salir". The lines and values come from PurchaseDetail
// (purchasing/logic/purchase_detail.h).
#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>

class QLabel;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::purchasing {

class PurchaseDetail;

class PurchaseDetailDialog final : public QDialog {
  Q_OBJECT

 public:
  PurchaseDetailDialog(datastore::Session& s, std::unique_ptr<PurchaseDetail> detail, QWidget* parent = nullptr);
  ~PurchaseDetailDialog() override;

  // DETALLFCMP over a header record.
  static void run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent);

  PurchaseDetail& detail() { return *detail_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* totalLabel() const { return total_; }
  void print();

 private:
  datastore::Session& s_;
  std::unique_ptr<PurchaseDetail> detail_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QLabel* total_ = nullptr;
};

}  // namespace orv::purchasing
