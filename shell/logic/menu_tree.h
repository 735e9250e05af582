// The map of the whole system as data: the twelve buttons of the main
// window's panel and the pop-up menus that drop from them. Every entry holds
// its caption, status-bar text, the right that gates it (right string and
// position; none for ungated entries) and its action text exactly as the
// system names the screen ("LSTTERCEROS(\"CLIE\")"), which the shell
// dispatches by name.
#pragma once

#include <string>
#include <vector>

namespace orv::shell {

struct MenuEntry {
  std::string caption;     // with "&" before the accelerator
  std::string statusText;
  std::string action;      // empty for an entry that opens a submenu
  std::string right;       // "V02"; empty when always enabled
  int position = 0;        // 1-based position in the right string
  bool separatorAfter = false;
  std::vector<MenuEntry> children;

  bool isGroup() const { return !children.empty(); }
};

enum class ButtonKind { Screen, Popup, Maintenance, About, Tutorial, Close };

struct PanelButton {
  int row = 0, column = 0;  // 1-based, three rows of four
  std::string caption;
  std::string tooltip;
  ButtonKind kind = ButtonKind::Screen;
  std::string action;       // Screen and Maintenance: the action text
  std::string popupName;    // Popup: LISTADOFAC, MENUFACTS, ... BUILDPOPUP
  std::vector<MenuEntry> menu;
};

const std::vector<PanelButton>& buttonPanel();
// The panel button of a pop-up by its routine name ("MENUFACTS"); nullptr when none.
const PanelButton* panelButtonByPopup(const std::string& popupName);

// Every leaf entry of every pop-up, depth first (for tests and checks).
std::vector<const MenuEntry*> allMenuLeaves();

}  // namespace orv::shell
