// The pictures of the shell, drawn with QPainter so that they are crisp at
// any size and need no image files: the twelve panel buttons, the keys of
// the log-in and the program's own emblem.
#pragma once

#include <QIcon>

namespace orv::shell {

enum class ShellPicture {
  Clients, InvoiceQuery, NewInvoice, Suppliers, Accounts, Maintenance,
  Inventory, Cheques, Utilities, OtherProducts, Tutorial, Close,
  Keys, Emblem
};

// The picture of a panel button by its place (row and column, 1-based).
ShellPicture panelPicture(int row, int column);

QPixmap drawShellPicture(ShellPicture picture, int size, qreal devicePixelRatio = 1.0);
QIcon shellIcon(ShellPicture picture);

}  // namespace orv::shell
