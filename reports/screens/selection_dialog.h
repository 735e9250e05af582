// PANTAINF1's dialog, "Interface Preimpresión  :  " + title: the order of
// the table, a range on the order's key (each end typed or picked from the
// table, "Primer dato  -  [Ordenado por …]" / "Segundo dato  -  […]"), a
// condition on a field with two operators and values (the second unused
// with "=", "==", "$" and "<>"), a period of two dates and the destination
// (preview, printer, PDF file: the Part's disk). Each group can be switched
// off by the caller. "&Imprimir" ("Proceder con impresión") accepts.
#pragma once

#include <QDialog>

#include <optional>

#include "reports/logic/report_screens.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::reports {

class SelectionWindow final : public QDialog {
  Q_OBJECT

 public:
  SelectionWindow(const SelectionDialog& dialog, QWidget* parent = nullptr);
  SelectionValues values() const;

  QComboBox* orderBox() const { return order_; }
  QLineEdit* firstField() const { return first_; }
  QLineEdit* lastField() const { return last_; }
  QComboBox* fieldBox() const { return field_; }
  QComboBox* firstOperator() const { return op1_; }
  QLineEdit* firstValue() const { return value1_; }
  QComboBox* secondOperator() const { return op2_; }
  QLineEdit* secondValue() const { return value2_; }
  ui::qt::PictureLineEdit* startField() const { return start_; }
  ui::qt::PictureLineEdit* endField() const { return end_; }
  QButtonGroup* destinations() const { return destination_; }
  QPushButton* printButton() const { return print_; }
  // The key of the order at the area's current record, as the range compares it.
  QString currentKey() const;
  // The pick lists of the range's ends.
  void pickFirst();
  void pickLast();

  static std::optional<SelectionValues> run(const SelectionDialog& dialog, QWidget* parent);

 private:
  void orderChanged(int index);
  void pick(QLineEdit* into, const QString& title);
  void updateOperators();

  const SelectionDialog& d_;
  QComboBox* order_ = nullptr;
  QLineEdit *first_ = nullptr, *last_ = nullptr;
  QComboBox* field_ = nullptr;
  QComboBox *op1_ = nullptr, *op2_ = nullptr;
  QLineEdit *value1_ = nullptr, *value2_ = nullptr;
  ui::qt::PictureLineEdit *start_ = nullptr, *end_ = nullptr;
  QButtonGroup* destination_ = nullptr;
  QPushButton* print_ = nullptr;
};

}  // namespace orv::reports
