// What the detail dialogs of a posted invoice share (sales and purchases):
// the header's captioned values two to a row, then, under the grid of
// lines, the totals and the buttons "&Imprimir" and "&Salir".
//
//   auto* head = postedDetailHeader(this, {{"Fecha:", shownValue(d.value("MEMISION"))}});
//   grid_ = new ui::qt::BrowseGrid(this);  // the lines, columns of its own
//   QPushButton* print = layOutPostedDetail(this, head, grid_, d.totals(), total_);
#pragma once

#include <initializer_list>
#include <utility>

#include <QString>

#include "expr/value.h"

class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace orv::inventory {

struct PostedTotals;

// A value as the detail shows it: a text without trailing blanks, anything
// else formatted with `picture`.
QString shownValue(const expr::Value& v, const QString& picture = {});

// The captioned values, two to a row.
QGridLayout* postedDetailHeader(QWidget* parent, std::initializer_list<std::pair<const char*, QString>> rows);

// The dialog laid out: `head`, `grid` (taking the spare height), the totals
// ("Subtotal:", "Descuento:", "Neto:", "IVA:", "Total:"; `total` the label of
// the last) and the buttons; "&Salir" rejects. The print button returned
// (tooltip "Imprime Factura") is for the caller to connect.
QPushButton* layOutPostedDetail(QDialog* dialog, QGridLayout* head, QWidget* grid, const PostedTotals& totals,
                                QLabel*& total);

}  // namespace orv::inventory
