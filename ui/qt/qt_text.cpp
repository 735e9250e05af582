#include "ui/qt/qt_text.h"

#include <QString>

namespace orv::ui::qt {

QString toQt(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string fromQt(const QString& text) { return text.toStdString(); }

QString messageText(const std::string& utf8)
{
  QString text = toQt(utf8);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char(';'), QLatin1Char('\n'));
  return text;
}

}  // namespace orv::ui::qt
