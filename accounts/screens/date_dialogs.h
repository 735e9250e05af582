// The two date prompts of the accounts: the cut-off date of report
// definitions (SELFECORTE, "Fecha de corte") and the statement's date range
// (SELEFILTR2).
#pragma once

#include <QDialog>

#include <optional>
#include <utility>

#include "expr/value.h"

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::accounts {

class CutoffDateDialog final : public QDialog {
  Q_OBJECT

 public:
  CutoffDateDialog(expr::Date today, QWidget* parent = nullptr);
  expr::Date date() const;

  // SELFECORTE: {date, accepted}; an empty date becomes today.
  static std::pair<expr::Date, bool> run(expr::Date today, QWidget* parent);

 private:
  ui::qt::PictureLineEdit* date_ = nullptr;
  expr::Date today_;
};

class DateRangeDialog final : public QDialog {
  Q_OBJECT

 public:
  // Starts from the proposed range of the two dates (proposedRange).
  DateRangeDialog(expr::Date first, expr::Date last, expr::Date today, QWidget* parent = nullptr);
  std::pair<expr::Date, expr::Date> range() const;

  // SELEFILTR2's dialog: the range on "&Aceptar", nullopt on "&Cancelar".
  static std::optional<std::pair<expr::Date, expr::Date>> run(expr::Date first, expr::Date last, expr::Date today,
                                                              QWidget* parent);

 private:
  ui::qt::PictureLineEdit* first_ = nullptr;
  ui::qt::PictureLineEdit* last_ = nullptr;
  expr::Date today_;
};

}  // namespace orv::accounts
