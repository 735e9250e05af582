// Opening the calculator.
#include "shell/screens/calculator.h"

#include <QPointer>

#include "shell/screens/calculator_dialog.h"

namespace orv::shell {

CalculatorDialog* openCalculator(QWidget* parent)
{
  static QPointer<CalculatorDialog> open;
  if (!open) {
    open = new CalculatorDialog(parent);
    open->setAttribute(Qt::WA_DeleteOnClose);
  } else if (open->parentWidget() != parent) {
    // Over the window in use now (a modal screen blocks windows it does not own).
    const Qt::WindowFlags flags = open->windowFlags();
    open->setParent(parent, flags);
  }
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}

}  // namespace orv::shell
