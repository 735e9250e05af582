// Rights applied to buttons and menu entries.
#include "shell/screens/button_rights.h"

#include <QAbstractButton>
#include <QAction>

#include "shell/logic/rights.h"
#include "ui/qt/browse_grid.h"

namespace orv::shell {

// A null button is ignored, so callers may pass slots that are empty.
void BOTON_ON(QAbstractButton* button)
{
  if (!button)
    return;
  button->setEnabled(true);
  // This sheet replaces any sheet set earlier on the button, including the flat one from
  // BOTON_OFF. The hover colour only shows while the button is enabled.
  button->setStyleSheet(QStringLiteral("QAbstractButton { border: 2px solid palette(mid); border-radius: 4px; }"
                                       "QAbstractButton:hover { background: #dce9f8; }"));
}

void BOTON_OFF(QAbstractButton* button)
{
  if (!button)
    return;
  button->setEnabled(false);
  button->setStyleSheet(QStringLiteral("QAbstractButton { border: none; background: #e8e8e8; color: #a0a0a0; }"));
}

void PUTPASS2MN(const UserRights& rights, int count, const std::vector<QAction*>& entries, std::string_view right)
{
  // The loop stops at the smaller of count and the list size, so a count larger than the list
  // never reads past its end. A count of 0 or less touches nothing.
  for (int i = 1; i <= count && i <= static_cast<int>(entries.size()); ++i) {
    QAction* a = entries[static_cast<std::size_t>(i - 1)];
    const int permission = rights.permission(right, i);
    // Every entry gets its permission as data, allowed or not. Entries with a nonzero permission
    // keep whatever enabled state they already had.
    a->setData(permission);
    if (permission == 0)
      a->setEnabled(false);
  }
}

bool PUTPASS2BT(const UserRights& rights, std::string_view group, const std::array<QAbstractButton*, 5>& buttons,
                ui::qt::BrowseGrid* grid)
{
  // Any group other than "PROV" reads V01, not only "CLIE".
  const char* right = group == "PROV" ? "V04" : "V01";
  // Button i is checked against index i of the right, so the array order must be Nuevo, Modificar,
  // Borrar, Buscar, Informes.
  for (int i = 1; i <= 5; ++i) {
    if (!rights.allows(right, i))
      BOTON_OFF(buttons[static_cast<std::size_t>(i - 1)]);
  }
  const bool modify = rights.allows(right, 2);
  if (!modify && grid) {
    // This drops every connection to activated(), whoever made it, before the only remaining one
    // just refocuses the grid.
    QObject::disconnect(grid, &ui::qt::BrowseGrid::activated, nullptr, nullptr);
    QObject::connect(grid, &ui::qt::BrowseGrid::activated, grid, [grid] { grid->setFocus(); });
  }
  return modify;
}

}  // namespace orv::shell
