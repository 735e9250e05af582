// Registration of the numbering screens.
#include "numbering/screens/numbering_screens.h"

#include <QApplication>

#include "datastore/logic/session.h"
#include "numbering/screens/parameters_screen.h"
#include "numbering/screens/sequences_screen.h"
#include "ui/qt/qt_ui.h"

namespace orv::numbering {

QWidget* screenParent(datastore::Session& s) {
  if (auto* qt = dynamic_cast<ui::qt::QtUi*>(&s.ui); qt && qt->mainWindow()) return qt->mainWindow();
  return QApplication::activeWindow();
}

void registerNumberingScreens(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("CONSECUTIVOS", [ss](expr::Runtime&, std::vector<expr::Value>&) {
    SequencesScreen screen(*ss, screenParent(*ss));
    screen.run();
    return expr::Value();
  });
  f.add("PARAMETRIZA", [ss](expr::Runtime&, std::vector<expr::Value>&) {
    ParametersScreen screen(*ss, ParametersScreen::installedPrinters(), screenParent(*ss));
    screen.run();
    return expr::Value();
  });
}

}  // namespace orv::numbering
