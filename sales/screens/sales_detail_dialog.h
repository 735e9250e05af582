// DETALLEFAC: the read-only detail of the sales invoice at the query's
// current record ("Factura de Venta  " + type + number): the header, the
// client, the payment term, the lines of the line buffer, the totals,
// "&Imprimir" (tooltip "Imprime Factura": print action "13001", then
// closes) and "&Salir". The lines and values come from SalesDetail
// (sales/logic/invoice_detail.h).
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

namespace orv::sales {

class SalesDetail;

class SalesDetailDialog final : public QDialog {
  Q_OBJECT

 public:
  SalesDetailDialog(datastore::Session& s, std::unique_ptr<SalesDetail> detail, QWidget* parent = nullptr);
  ~SalesDetailDialog() override;

  // DETALLEFAC over a header record.
  static void run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent);

  SalesDetail& detail() { return *detail_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* totalLabel() const { return total_; }
  void print();

 private:
  datastore::Session& s_;
  std::unique_ptr<SalesDetail> detail_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QLabel* total_ = nullptr;
};

}  // namespace orv::sales
