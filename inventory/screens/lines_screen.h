// The product lines: BROWSELINEAS, "Líneas de Productos" (the columns
// "CLVE" and "DESCRIPCION", the buttons "&Nuevo", "&Modificar" (also Enter
// and double click), "&Borrar" and "&Salir"), and its entry dialog
// DATOSLINEAS (the key, picture "999", not empty and not repeated, and the
// name, "@K!"; "&Aceptar" saves, "&Cancelar" closes).
#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class PictureLineEdit;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::inventory {

class LineRegister;

class LineForm final : public QDialog {
  Q_OBJECT

 public:
  LineForm(LineRegister& reg, char mode, QWidget* parent = nullptr);
  ui::qt::PictureLineEdit* keyField() const { return key_; }
  ui::qt::PictureLineEdit* nameField() const { return name_; }
  bool save();
  // DATOSLINEAS over an open register: true when saved.
  static bool run(LineRegister& reg, char mode, QWidget* parent);

 private:
  LineRegister& reg_;
  char mode_;
  ui::qt::PictureLineEdit* key_ = nullptr;
  ui::qt::PictureLineEdit* name_ = nullptr;
};

class LinesScreen final : public QDialog {
  Q_OBJECT

 public:
  LinesScreen(std::unique_ptr<LineRegister> reg, QWidget* parent = nullptr);
  ~LinesScreen() override;

  static void run(datastore::Session& s, QWidget* parent);

  LineRegister& lineRegister() { return *reg_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  void newLine();
  void modifyLine();
  void deleteLine();

 private:
  void afterChange();

  std::unique_ptr<LineRegister> reg_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  std::array<QPushButton*, 4> buttons_{};
};

}  // namespace orv::inventory
