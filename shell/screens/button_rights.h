// Buttons and menu entries switched by the user's rights: BOTON_ON and
// BOTON_OFF for picture buttons, PUTPASS2MN for the entries of a pop-up
// menu, PUTPASS2BT for the five buttons of the client and supplier screens.
#pragma once

#include <array>
#include <string_view>
#include <vector>

class QAbstractButton;
class QAction;

namespace orv::ui::qt {
class BrowseGrid;
}

namespace orv::shell {

class UserRights;

// BOTON_ON: enabled, normal colours, a border of 2. BOTON_OFF: disabled,
// flat on a pale grey background, no border.
void BOTON_ON(QAbstractButton* button);
void BOTON_OFF(QAbstractButton* button);

// PUTPASS2MN: entry i (1-based, up to `count`) keeps its permission as its
// data and is disabled when the permission is 0.
void PUTPASS2MN(const UserRights& rights, int count, const std::vector<QAction*>& entries, std::string_view right);

// PUTPASS2BT: "CLIE" reads V01, "PROV" V04; Nuevo, Modificar, Borrar,
// Buscar, Informes. A denied button is switched off; when "Modificar" is
// denied, Enter and double click on the grid no longer open the record
// (every receiver of the grid's activated() signal is disconnected: call
// this after connecting it) and only keep the focus on the grid.
// Returns whether "Modificar" is allowed.
bool PUTPASS2BT(const UserRights& rights, std::string_view group, const std::array<QAbstractButton*, 5>& buttons,
                ui::qt::BrowseGrid* grid);

}  // namespace orv::shell
