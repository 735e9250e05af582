// The statement's print dialogs, both titled "Listado PyG y Flujo de Caja
// Mensual": IMPREPYG1 (the month, initially the current one) and IMPREPYG2
// (the statement: 1 income statement, 2 cash flow); each with the
// destination (1 screen, 2 printer) and the copies ("@K 9,999", only for
// the printer). "&Imprimir" stores the choices in AVARIMPPYG and runs the
// print action "21001" or "21002"; "&Salir" marks them cancelled.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::statement {

class PrintDialog final : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { Monthly, Annual };
  // `initial`: the month (monthly) or the statement option (annual); `year`
  // the statement's year (annual).
  PrintDialog(datastore::Session& s, Kind kind, int initial, int year, QWidget* parent = nullptr);

  QComboBox* monthBox() const { return month_; }
  QRadioButton* statementOption(int option) const { return option == 2 ? cashFlow_ : statement_; }
  QRadioButton* destination(int option) const { return option == 2 ? printer_ : screen_; }
  ui::qt::PictureLineEdit* copiesField() const { return copies_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* quitButton() const { return quit_; }

  // "&Imprimir": true when the action ran.
  bool print();

 private:
  void destinationChanged();

  datastore::Session& s_;
  Kind kind_;
  int year_;
  QComboBox* month_ = nullptr;
  QRadioButton* statement_ = nullptr;
  QRadioButton* cashFlow_ = nullptr;
  QRadioButton* screen_ = nullptr;
  QRadioButton* printer_ = nullptr;
  ui::qt::PictureLineEdit* copies_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* quit_ = nullptr;
};

struct MonthlyPrintDialog {
  // IMPREPYG1, from the monthly screen on its month.
  static void run(datastore::Session& s, int month, QWidget* parent);
};

struct AnnualPrintDialog {
  // IMPREPYG2, from the annual screen of `year`.
  static void run(datastore::Session& s, int year, QWidget* parent);
};

}  // namespace orv::statement
