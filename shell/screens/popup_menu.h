// The pop-up menus of the panel, built anew from the menu tree each time
// their button is pressed: captions, status-bar texts, separators and
// submenus as listed, every gated entry enabled or greyed by the user's
// rights, and each entry carrying its action text for the dispatcher (run
// it after the menu has closed, so the screen does not open inside it).
#pragma once

#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace orv::shell {

struct MenuEntry;
class UserRights;

inline constexpr const char* kActionProperty = "orvAction";

// The menu is owned by `parent` (delete it after use).
QMenu* buildPopupMenu(const std::vector<MenuEntry>& entries, const UserRights& rights, QWidget* parent);
// The action text of an entry ("VENTAS001(\"N\")"); empty for others.
std::string menuActionText(const QAction* action);

}  // namespace orv::shell
