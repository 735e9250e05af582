// Finding and opening the manual.
#include "shell/screens/manual.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "ui/ui.h"

namespace orv::shell {

// Checks the names in a fixed order and returns the first one that exists. With both a PDF and an
// HTML manual present, the PDF wins.
QString findManual(const std::filesystem::path& programDir)
{
  const QDir dir(QString::fromStdString(programDir.string()));
  for (const char* name : {"ManuOrvD.pdf", "ManuOrvD.html", "ManuOrvD.htm", "Manual/index.html", "ManuOrvD.chm"}) {
    const QString candidate = dir.filePath(QString::fromLatin1(name));
    if (QFileInfo::exists(candidate))
      return candidate;
  }
  return {};
}

void openManual(const std::filesystem::path& programDir, ui::Ui& ui)
{
  const QString file = findManual(programDir);
  if (file.isEmpty()) {
    ui.message(kNoManualText, "Atención.....", ui::Icon::Information);
    return;
  }
  // openUrl returns false when the desktop has nothing to open this kind of file; the message then
  // names the full path.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
    ui.message("No hay en este equipo un programa para abrir el manual " + file.toStdString() + ".",
               "Atención.....", ui::Icon::Warning);
}

}  // namespace orv::shell
