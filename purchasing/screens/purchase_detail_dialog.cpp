// DETALLFCMP: the purchase detail dialog.
#include "purchasing/screens/purchase_detail_dialog.h"

#include <QPushButton>

#include "datastore/logic/session.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/screens/posted_detail.h"
#include "purchasing/logic/purchase_detail.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::purchasing {

using inventory::shownValue;
using ui::qt::GridColumn;

PurchaseDetailDialog::PurchaseDetailDialog(datastore::Session& s, std::unique_ptr<PurchaseDetail> detail, QWidget* parent)
    : QDialog(parent), s_(s), detail_(std::move(detail)) {
  PurchaseDetail& d = *detail_;
  setWindowTitle(ui::qt::toQt(d.title()));
  auto* head = inventory::postedDetailHeader(this, {
      {"Factura:", shownValue(d.value("MTIPOFAC")) + shownValue(d.value("MNUMERO"))},
      {"Fecha:", shownValue(d.value("MEMISION"))},
      {"Proveedor:", shownValue(d.value("MCODIGO")) + QStringLiteral("  ") + shownValue(d.value("MEMPRESA"))},
      {"Nit:", shownValue(d.value("MNIT"))},
      {"Forma de pago:", ui::qt::toQt(d.termLabel())},
      {"Días:", shownValue(d.value("MDIAS"), QStringLiteral("999"))},
      {"Vence:", shownValue(d.value("MVENCE"))},
      {"Descuentos:", shownValue(d.value("MDESC1"), QStringLiteral("99.99")) + QStringLiteral("  ") +
                          shownValue(d.value("MDESC2"), QStringLiteral("99.99")) + QStringLiteral("  ") +
                          shownValue(d.value("MDESC3"), QStringLiteral("99.99"))},
      {"Descuento %:", shownValue(d.value("MDSCTO"), QStringLiteral("99.999"))},
      {"Observaciones:", shownValue(d.value("MOBSERVAC"))}});
  source_ = std::make_unique<ui::qt::WorkAreaSource>(d.buffer().area(), &s_.rt);
  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setSource(source_.get());
  grid_->setColumns({GridColumn::field(QStringLiteral("CODIGO"), "NO_PARTE"),
                     GridColumn::field(QStringLiteral("DESCRIPCION"), "DESCRIP").withWidthChars(28),
                     GridColumn::field(QStringLiteral("BD"), "BOD"),
                     GridColumn::field(QStringLiteral("IVA"), "IVA").withPicture(QStringLiteral("99.99")),
                     GridColumn::field(QStringLiteral("CANTIDAD"), "CANTIDAD").withPicture(QStringLiteral("9,999,999.99")),
                     GridColumn::field(QStringLiteral("UNIDAD"), "UNIDAD"),
                     GridColumn::field(QStringLiteral("COSTO UNIT"), "PRECI_UNI").withPicture(QStringLiteral("999,999,999.99")),
                     GridColumn::field(QStringLiteral("TOTAL"), "PRECI_TOT").withPicture(QStringLiteral("9,999,999,999.99"))});
  QPushButton* print = inventory::layOutPostedDetail(this, head, grid_, d.totals(), total_);
  connect(print, &QPushButton::clicked, this, &PurchaseDetailDialog::print);
}

PurchaseDetailDialog::~PurchaseDetailDialog() {
  if (grid_) grid_->setSource(nullptr);
  source_.reset();
  detail_.reset();
}

void PurchaseDetailDialog::run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent) {
  auto detail = PurchaseDetail::open(s, headerRecno);
  if (!detail) return;
  PurchaseDetailDialog dialog(s, std::move(detail), parent);
  dialog.exec();
}

void PurchaseDetailDialog::print() {
  detail_->print();
  accept();
}

}  // namespace orv::purchasing
