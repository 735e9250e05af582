// Key F2 and the menu "&Calculadora": the program's own calculator, a
// non-modal window over the active one, the same one raised again while it
// is open.
#pragma once

class QWidget;

namespace orv::shell {

class CalculatorDialog;

// Opens the calculator (owned by `parent`), or brings the open one forward.
CalculatorDialog* openCalculator(QWidget* parent);

}  // namespace orv::shell
