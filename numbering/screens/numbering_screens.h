// The numbering screens registered in the expression runtime under their
// names, for the menu: CONSECUTIVOS and PARAMETRIZA. They open over the main
// window of the Qt Ui (or the active window).
#pragma once

class QWidget;

namespace orv::datastore {
struct Session;
}

namespace orv::numbering {

// `s` must outlive the registrations.
void registerNumberingScreens(datastore::Session& s);

// The parent of a screen: the main window of the session's Qt Ui, else the active window.
QWidget* screenParent(datastore::Session& s);

}  // namespace orv::numbering
