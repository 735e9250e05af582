// The concepts of other income and other expense: BROWSECTSBAL, the list
// "Conceptos para PyG y Flujo de Caja" (columns "CONCEPTO" and "TIPO",
// "Ingreso" for "I", "Egreso" otherwise; buttons "&Incluir", "&Modificar"
// (also Enter and double click) and "&Salir"), and NEWBALANC, the form
// "Concepto para PyG y Flujo de Caja" (the kind, income or expense, and the
// text, 40 characters, not empty; "&Aceptar" saves through GRABACTABAL,
// "&Cancelar" closes). Concepts are not deleted here.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QPushButton;
class QRadioButton;

namespace orv::datastore {
struct Session;
}
namespace orv::inventory {
class OpenedTable;
}
namespace orv::ui::qt {
class BrowseGrid;
class PictureLineEdit;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::statement {

class ConceptForm final : public QDialog {
  Q_OBJECT

 public:
  // NEWBALANC(mode, grid): mode 'N' new, 'M' the current row of `concepts`.
  ConceptForm(datastore::Session& s, inventory::OpenedTable& concepts, char mode, QWidget* parent = nullptr);
  QRadioButton* incomeOption() const { return income_; }
  QRadioButton* expenseOption() const { return expense_; }
  ui::qt::PictureLineEdit* textField() const { return text_; }
  // "&Aceptar": true when saved (an empty text saves nothing).
  bool save();

 private:
  datastore::Session& s_;
  inventory::OpenedTable& concepts_;
  char mode_;
  QRadioButton* income_ = nullptr;
  QRadioButton* expense_ = nullptr;
  ui::qt::PictureLineEdit* text_ = nullptr;
};

class ConceptsScreen final : public QDialog {
  Q_OBJECT

 public:
  ConceptsScreen(datastore::Session& s, std::unique_ptr<inventory::OpenedTable> concepts, QWidget* parent = nullptr);
  ~ConceptsScreen() override;

  // BROWSECTSBAL: false when the table could not be opened.
  static bool run(datastore::Session& s, QWidget* parent);

  ui::qt::BrowseGrid* grid() const { return grid_; }
  inventory::OpenedTable& concepts() { return *concepts_; }
  void include();
  void modify();
  // Redraws the list on the row `recno` (0: where it was).
  void redraw(std::uint32_t recno = 0);

 private:
  datastore::Session& s_;
  std::unique_ptr<inventory::OpenedTable> concepts_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  std::array<QPushButton*, 3> buttons_{};
};

}  // namespace orv::statement
