// Building pop-up menus from the menu tree.
#include "shell/screens/popup_menu.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

#include "shell/logic/menu_tree.h"
#include "shell/logic/rights.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {
namespace {

void fill(QMenu* menu, const std::vector<MenuEntry>& entries, const UserRights& rights)
{
  for (const MenuEntry& e : entries) {
    if (e.isGroup()) {
      QMenu* sub = menu->addMenu(ui::qt::toQt(e.caption));
      sub->menuAction()->setStatusTip(ui::qt::toQt(e.statusText));
      sub->setToolTipsVisible(false);
      fill(sub, e.children, rights);
    } else {
      QAction* a = menu->addAction(ui::qt::toQt(e.caption));
      a->setStatusTip(ui::qt::toQt(e.statusText));
      if (!e.right.empty()) {
        const int permission = rights.permission(e.right, e.position);
        a->setData(permission);
        a->setEnabled(permission != 0);
      }
      a->setProperty(kActionProperty, ui::qt::toQt(e.action));
    }
    if (e.separatorAfter)
      menu->addSeparator();
  }
}

}  // namespace

QMenu* buildPopupMenu(const std::vector<MenuEntry>& entries, const UserRights& rights, QWidget* parent)
{
  auto* menu = new QMenu(parent);
  fill(menu, entries, rights);
  return menu;
}

std::string menuActionText(const QAction* action)
{
  return action ? ui::qt::fromQt(action->property(kActionProperty).toString()) : std::string();
}

}  // namespace orv::shell
