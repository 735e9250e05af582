// Key F2 and the menu "&Calculadora": the desktop's calculator when one is
// installed (gnome-calculator, kcalc, galculator, xcalc), else the small
// calculator of the program.
#pragma once

#include <QString>

class QWidget;

namespace orv::shell {

// The first desktop calculator found on the search path; empty when none.
QString desktopCalculator();

// Starts the desktop calculator, or opens the program's own (non-modal,
// owned by `parent`).
void openCalculator(QWidget* parent);

}  // namespace orv::shell
