// The search dialog "Buscar" of the register screens (BUSCA1): a box of the
// field labels (the first preselected) and a 30-character text kept in
// upper case; "&Aceptar" searches (BUSCA2) and closes, "&Salir" closes.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;

namespace orv::tables {
class WorkArea;
}
namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::accounts {

class SearchDialog final : public QDialog {
  Q_OBJECT

 public:
  SearchDialog(tables::WorkArea& area, std::vector<std::string> fields, std::vector<std::string> labels,
               QWidget* parent = nullptr);

  // BUSCA1: shows the dialog; true when a row was found (the area stands on it).
  static bool run(tables::WorkArea& area, const std::vector<std::string>& fields,
                  const std::vector<std::string>& labels, QWidget* parent);

  bool found() const { return found_; }

 private:
  void search();

  tables::WorkArea& area_;
  std::vector<std::string> fields_;
  std::vector<std::string> labels_;
  QComboBox* label_ = nullptr;
  ui::qt::PictureLineEdit* text_ = nullptr;
  bool found_ = false;
};

}  // namespace orv::accounts
