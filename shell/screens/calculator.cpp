// Starting a calculator.
#include "shell/screens/calculator.h"

#include <QProcess>
#include <QStandardPaths>

#include "shell/screens/calculator_dialog.h"

namespace orv::shell {

QString desktopCalculator()
{
  for (const char* name : {"gnome-calculator", "kcalc", "galculator", "xcalc"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty())
      return path;
  }
  return {};
}

void openCalculator(QWidget* parent)
{
  const QString program = desktopCalculator();
  if (!program.isEmpty() && QProcess::startDetached(program, {}))
    return;
  auto* calc = new CalculatorDialog(parent);
  calc->setAttribute(Qt::WA_DeleteOnClose);
  calc->show();
}

}  // namespace orv::shell
