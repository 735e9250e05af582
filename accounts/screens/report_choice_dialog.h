// The report choice of the register screen (INFCARTERA): "Informes de
// Cartera" with five options; "&Continuar" runs print action "11001" ...
// "11005" for options 1 to 5, "&Salir" closes without printing. The same
// for clients and suppliers.
#pragma once

#include <QDialog>

class QButtonGroup;

namespace orv::datastore {
struct Session;
}

namespace orv::accounts {

class ReportChoiceDialog final : public QDialog {
  Q_OBJECT

 public:
  ReportChoiceDialog(datastore::Session& s, QWidget* parent = nullptr);
  // The action code of the chosen option ("11001" ...).
  QString actionCode() const;

  // INFCARTERA: shows the dialog and runs the chosen action.
  static void run(datastore::Session& s, QWidget* parent);

 private:
  datastore::Session& s_;
  QButtonGroup* options_ = nullptr;
};

}  // namespace orv::accounts
