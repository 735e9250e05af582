// DETALLEFAC: the sales invoice detail dialog.
#include "sales/screens/sales_detail_dialog.h"

#include <QPushButton>

#include "datastore/logic/session.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/screens/posted_detail.h"
#include "sales/logic/invoice_detail.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::sales {

using inventory::shownValue;
using ui::qt::GridColumn;

// Takes ownership of the detail that run opened. Each header row shows session values looked up by
// name; days and discount get their own pictures.
SalesDetailDialog::SalesDetailDialog(datastore::Session& s, std::unique_ptr<SalesDetail> detail, QWidget* parent)
    : QDialog(parent), s_(s), detail_(std::move(detail)) {
  SalesDetail& d = *detail_;
  setWindowTitle(ui::qt::toQt(d.title()));
  auto* head = inventory::postedDetailHeader(this, {
      {"Factura:", ui::qt::toQt(d.type()) + shownValue(d.value("MNUMERO"))},
      {"Fecha:", shownValue(d.value("MEMISION"))},
      {"Cliente:", shownValue(d.value("MCODIGO")) + QStringLiteral("  ") + shownValue(d.value("MEMPRESA"))},
      {"Nit:", shownValue(d.value("MNIT"))},
      {"Forma de pago:", ui::qt::toQt(d.termLabel())},
      {"Días:", shownValue(d.value("MDIAS"), QStringLiteral("999"))},
      {"Vence:", shownValue(d.value("MVENCE"))},
      {"Descuento %:", shownValue(d.value("MDSCTO"), QStringLiteral("99.99"))},
      {"Observaciones:", shownValue(d.value("MOBSERVAC"))}});
  // The grid reads the detail's line buffer through a work-area source owned by this dialog. Its
  // columns match those of the editor's line area.
  source_ = std::make_unique<ui::qt::WorkAreaSource>(d.buffer().area(), &s_.rt);
  grid_ = new ui::qt::BrowseGrid(this);
  grid_->setSource(source_.get());
  grid_->setColumns({GridColumn::field(QStringLiteral("CODIGO"), "NO_PARTE"),
                     GridColumn::field(QStringLiteral("DESCRIPCION"), "DESCRIP").withWidthChars(28),
                     GridColumn::field(QStringLiteral("BD"), "BOD"),
                     GridColumn::field(QStringLiteral("IVA"), "IVA").withPicture(QStringLiteral("99.99")),
                     GridColumn::field(QStringLiteral("CANTIDAD"), "CANTIDAD").withPicture(QStringLiteral("9,999,999.99")),
                     GridColumn::field(QStringLiteral("UNIDAD"), "UNIDAD"),
                     GridColumn::field(QStringLiteral("PR.UNIT"), "PRECI_UNI").withPicture(QStringLiteral("999,999,999.99")),
                     GridColumn::field(QStringLiteral("DSC"), "DSCTITEM").withPicture(QStringLiteral("99.99")),
                     GridColumn::field(QStringLiteral("TOTAL"), "PRECI_TOT").withPicture(QStringLiteral("9,999,999,999.99"))});
  // layOutPostedDetail arranges the header, the grid and the detail's totals, and returns the
  // print button, which is wired to print.
  QPushButton* print = inventory::layOutPostedDetail(this, head, grid_, d.totals(), total_);
  connect(print, &QPushButton::clicked, this, &SalesDetailDialog::print);
}

// The grid is a child widget and is destroyed by the QWidget base after this body runs. Detaching
// it first keeps it from pointing at the source, which is reset next. The source goes before the
// detail whose buffer it reads.
SalesDetailDialog::~SalesDetailDialog() {
  if (grid_) grid_->setSource(nullptr);
  source_.reset();
  detail_.reset();
}

// When SalesDetail::open yields nothing, no dialog appears. Otherwise the dialog runs modally on
// the stack and owns the detail until it closes.
void SalesDetailDialog::run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent) {
  auto detail = SalesDetail::open(s, headerRecno);
  if (!detail) return;
  SalesDetailDialog dialog(s, std::move(detail), parent);
  dialog.exec();
}

// Prints through the detail, then closes the dialog with accept rather than reject.
void SalesDetailDialog::print() {
  detail_->print();
  accept();
}

}  // namespace orv::sales
