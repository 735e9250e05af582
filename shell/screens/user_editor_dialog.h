// The user and rights editor (USUARIOS, "Se&guridad"): the users of the
// editor's copy in name order, the nine group choices (with the eight
// "Utilidades" categories), the rights list of the chosen group for the
// user under the cursor ("Si" and "No" rows in their own colours; Enter or
// double click flips a right), and "&Nuevo", "&Modificar", "&Baja",
// "&Salir". Leaving with changes (by "&Salir", Escape or the window's close
// button) asks whether to save them; closing that question without an
// answer returns to the editor.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "shell/logic/rights_catalog.h"

class QComboBox;
class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class WorkAreaSource;
class ArrayGrid;
class BrowseGrid;
}  // namespace orv::ui::qt

namespace orv::shell {

class UserEditor;

inline constexpr const char* kSaveSecurityQuestion =
    "Ha efectuado modificaciones al Sistema de Seguridad de Usuarios.\r\n"
    "Para que éstas sean efectivas debe grabarlas y luego,\r\n"
    "reiciar su programa Orvanex Tarveulm.";

class UserEditorDialog final : public QDialog {
  Q_OBJECT

 public:
  UserEditorDialog(datastore::Session& s, UserEditor& editor, QWidget* parent = nullptr);
  ~UserEditorDialog() override;

  ui::qt::BrowseGrid* usersGrid() const { return users_; }
  ui::qt::ArrayGrid* rightsGrid() const { return rights_; }
  QComboBox* groupChoice() const { return group_; }
  QComboBox* categoryChoice() const { return category_; }

  // PUTVECTRS1: refills the rights list for the choice and the user.
  void refreshRights();
  // GRABAATR1 on the current row of the rights list.
  void flipCurrentRight();
  void newUser();
  void modifyUser();
  // BORRAUSUAR (asks first).
  void deleteUser();

  // USUARIOS: opens the editor (the table held exclusively), runs the
  // dialog, and on leaving saves or discards.
  static void run(datastore::Session& s, QWidget* parent);

 private:
  std::vector<GatedEntry> shownEntries() const;

  datastore::Session& s_;
  UserEditor& editor_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* users_ = nullptr;
  ui::qt::ArrayGrid* rights_ = nullptr;
  QComboBox* group_ = nullptr;
  QComboBox* category_ = nullptr;
};

}  // namespace orv::shell
