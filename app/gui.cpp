// Starts the GUI program. The shell builds the main window; without the GUI
// build the program only offers its headless commands.
#include <iostream>

#include "app/commands.h"

#ifndef ORV_NO_GUI
#include <QApplication>
#include <QMainWindow>
#endif

namespace orv::app {

int runGui(int argc, char** argv) {
#ifdef ORV_NO_GUI
  (void)argc;
  (void)argv;
  std::cerr << "orvanex: built without the GUI; see --help for the headless commands\n";
  return 2;
#else
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QString::fromUtf8("Sistema Administrativo Orvanex Desk"));
  w.showMaximized();
  return app.exec();
#endif
}

}  // namespace orv::app
