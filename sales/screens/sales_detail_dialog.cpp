// DETALLEFAC: the sales invoice detail dialog.
#include "sales/screens/sales_detail_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/line_buffer.h"
#include "sales/logic/invoice_detail.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/work_area_source.h"

namespace orv::sales {

using expr::Value;
using ui::qt::GridColumn;

namespace {

const QString kTotal = QStringLiteral("99,999,999,999.99");

QString shown(const Value& v, const QString& picture = {}) {
  if (v.isText()) return ui::qt::toQt(datastore::trimRight(v.text()));
  return ui::qt::formatValue(v, picture);
}

}  // namespace

SalesDetailDialog::SalesDetailDialog(datastore::Session& s, std::unique_ptr<SalesDetail> detail, QWidget* parent)
    : QDialog(parent), s_(s), detail_(std::move(detail)) {
  SalesDetail& d = *detail_;
  setWindowTitle(ui::qt::toQt(d.title()));
  auto* head = new QGridLayout;
  const std::pair<const char*, QString> rows[] = {
      {"Factura:", ui::qt::toQt(d.type()) + shown(d.value("MNUMERO"))},
      {"Fecha:", shown(d.value("MEMISION"))},
      {"Cliente:", shown(d.value("MCODIGO")) + QStringLiteral("  ") + shown(d.value("MEMPRESA"))},
      {"Nit:", shown(d.value("MNIT"))},
      {"Forma de pago:", ui::qt::toQt(d.termLabel())},
      {"Días:", shown(d.value("MDIAS"), QStringLiteral("999"))},
      {"Vence:", shown(d.value("MVENCE"))},
      {"Descuento %:", shown(d.value("MDSCTO"), QStringLiteral("99.99"))},
      {"Observaciones:", shown(d.value("MOBSERVAC"))}};
  int r = 0;
  for (const auto& [caption, text] : rows) {
    head->addWidget(new QLabel(QString::fromUtf8(caption), this), r / 2, (r % 2) * 2);
    head->addWidget(new QLabel(text, this), r / 2, (r % 2) * 2 + 1);
    ++r;
  }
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
  const DetailTotals& t = d.totals();
  auto* totals = new QHBoxLayout;
  totals->addStretch();
  const std::pair<const char*, expr::Number> amounts[] = {
      {"Subtotal:", t.gross}, {"Descuento:", t.discount}, {"Neto:", t.net}, {"IVA:", t.vat}, {"Total:", t.total}};
  for (const auto& [caption, amount] : amounts) {
    totals->addWidget(new QLabel(QString::fromUtf8(caption), this));
    auto* l = new QLabel(ui::qt::formatValue(Value(amount), kTotal), this);
    totals->addWidget(l);
    total_ = l;
  }
  auto* print = new QPushButton(QStringLiteral("&Imprimir"), this);
  print->setToolTip(QStringLiteral("Imprime Factura"));
  auto* quit = new QPushButton(QStringLiteral("&Salir"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(quit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(grid_, 1);
  layout->addLayout(totals);
  layout->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, &SalesDetailDialog::print);
  connect(quit, &QPushButton::clicked, this, &QDialog::reject);
  resize(860, 480);
}

SalesDetailDialog::~SalesDetailDialog() {
  if (grid_) grid_->setSource(nullptr);
  source_.reset();
  detail_.reset();
}

void SalesDetailDialog::run(datastore::Session& s, std::uint32_t headerRecno, QWidget* parent) {
  auto detail = SalesDetail::open(s, headerRecno);
  if (!detail) return;
  SalesDetailDialog dialog(s, std::move(detail), parent);
  dialog.exec();
}

void SalesDetailDialog::print() {
  detail_->print();
  accept();
}

}  // namespace orv::sales
