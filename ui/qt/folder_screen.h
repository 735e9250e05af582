// A screen whose content is a folder of pages ("&Datos Generales",
// "&Estado de Cuenta", ...) above its button row.
//
//   FolderScreen form(parent);
//   form.setWindowTitle("Ficha de Cliente - ACME  -  C01");
//   QWidget* general = form.addPage("&Datos Generales");   // lay it out
//   form.addButton("&Aceptar", "Graba datos del Tercero");
//   form.addButton("&Cancelar", "Cancela inclusión datos", true);
#pragma once

#include "ui/qt/screen.h"

class QTabWidget;

namespace orv::ui::qt {

class FolderScreen : public Screen {
  Q_OBJECT

 public:
  explicit FolderScreen(QWidget* parent = nullptr);

  // A new page (a plain widget for the screen to lay out).
  QWidget* addPage(const QString& caption);
  QTabWidget* folder() const { return folder_; }
  QWidget* page(int index) const;
  void showPage(int index);
  // Buttons beside the folder instead of under it.
  void setButtonsOnRight(bool right);

 private:
  QTabWidget* folder_ = nullptr;
};

}  // namespace orv::ui::qt
