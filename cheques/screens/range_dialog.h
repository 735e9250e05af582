// The two date prompts of the chronology: "Rango de Fechas" (RANGFECCHE,
// the list's date range) and "Rango de Fechas para depósito" headed
// "Depositar Cheques" (FILTRADEP, the deposit range). Two dates (mask
// "99-99-9999"), "&Aceptar" (hint "Acepta Criterio de Filtro") and
// "&Cancelar" (hint "Cancela Criterio de Filtro"). An acceptance check may
// keep the dialog open (the cursor back on the first date).
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>

#include "expr/value.h"

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::cheques {

class ChequeRangeDialog final : public QDialog {
  Q_OBJECT

 public:
  // `accept` gets the two dates; false keeps the dialog open.
  using AcceptFn = std::function<bool(expr::Date first, expr::Date last)>;

  ChequeRangeDialog(const QString& title, const QString& heading, expr::Date first, expr::Date last,
                    AcceptFn accept, QWidget* parent = nullptr);

  ui::qt::PictureLineEdit* firstField() const { return first_; }
  ui::qt::PictureLineEdit* lastField() const { return last_; }
  std::pair<expr::Date, expr::Date> dates() const;

  // "&Aceptar".
  void acceptRange();

 private:
  ui::qt::PictureLineEdit* first_ = nullptr;
  ui::qt::PictureLineEdit* last_ = nullptr;
  AcceptFn accept_;
};

}  // namespace orv::cheques
