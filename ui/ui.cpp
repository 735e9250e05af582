/*
 * Builds the system's shared dialogs on top of Ui, so they behave the same on real screens and
 * with scripted answers.
 */
#include "ui/ui.h"

namespace orv::ui {

std::string DECIS(Ui& ui, const std::string& question) {
  int r = ui.ask(question, "Seleccione su opción", {"   &Si   ", "   &No   "}, Icon::Question);
  // Any result other than 0, including -1 for a closed box, reads as "N".
  return r == 0 ? "S" : "N";
}

void PARE(Ui& ui, const std::string& message) {
  ui.message(message, "Atención.....!!!", Icon::Stop);
}

void KBBELL(Ui& ui) { ui.tones({{125, 150}, {300, 150}}); }

}  // namespace orv::ui
